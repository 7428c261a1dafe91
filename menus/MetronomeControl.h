// The metronome on the kit screen: a button that starts and stops the click (its icon lit while it
// runs), a button showing the tempo that opens the metronome panel, and that panel (in the look of the
// settings panel): tempo down and up by 1 and 5, tap tempo, beats a bar and level. Main thread only.
#pragma once

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

class GeneralAudio;

namespace engine {
class Animator;
class Image;
class TextLabel;
}  // namespace engine

class MetronomeControl : public engine::Component {
public:
    GeneralAudio* generalaudio = nullptr;
    engine::Image* icon = nullptr;            // the start/stop button's picture
    engine::Sprite sp_on, sp_off;             // lit while it clicks
    engine::TextLabel* tempoLabel = nullptr;  // on the kit screen: "120"
    engine::Animator* animator = nullptr;     // slides the panel
    engine::TextLabel* panelTempo = nullptr;  // "120 BPM"
    engine::TextLabel* panelBeats = nullptr;  // "4 beats"
    engine::TextLabel* panelLevel = nullptr;  // "Level 7"

    // Reads the remembered tempo, beats and level.
    void OnCreate() override;
    void OnFirstFrame() override { Show(); }

    void Toggle();
    void OpenPanel();
    void ClosePanel();
    void Slower();
    void Faster();
    void MuchSlower();
    void MuchFaster();
    // A tap of tap tempo, timed on the audio clock.
    void Tap();
    void FewerBeats();
    void MoreBeats();
    void Softer();
    void Louder();

    static void Register();

private:
    void Show();
    void Click();
};
