// The record button on the kit screen. Pressed, it starts a take: after a one-bar count-in when the
// metronome runs (the bar starts afresh with the press), at once otherwise; pressed again it ends the take
// and keeps it in the takes folder. While a take runs each hit is journalled to disk as it sounds, so
// when the app is killed the take is offered again at the next start. Main thread only.
#pragma once

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

class GeneralAudio;

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

class RecordControl : public engine::Component {
public:
    GeneralAudio* generalaudio = nullptr;
    engine::Image* icon = nullptr;
    engine::Sprite sp_record, sp_stop;
    engine::TextLabel* timeText = nullptr;  // "Count-in", then the take's time ("0:12")

    // Offers the takes a killed run left behind.
    void OnFirstFrame() override;
    // Takes the hits that sounded into the take and its journal; shows the time.
    void OnFrame() override;
    // A take still running when the app ends is kept.
    void OnAppExit() override;

    void Record();

    static void Register();

private:
    void Start();
    void Finish();
    void Show();
    void OfferJournals();

    // This control's take runs (a take of the command line's --record is not the button's to end).
    bool recording = false;
};
