// The click that every menu and settings action makes. While reverb is on, a click switches the reverb
// filter off and a countdown switches it back on half a second later, so the click never rings.
#pragma once

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

namespace engine {
class AudioSource;
class ReverbFilter;
}  // namespace engine

class GeneralAudio : public engine::Component {
public:
    engine::ClipRef click_clip;
    engine::AudioSource* drumaudio = nullptr;
    engine::ReverbFilter* audioreverbfilter = nullptr;

    // How long the reverb stays off after a click while reverb is on.
    static constexpr float kReverbPause = 0.5f;
    // The countdown's value while none is running; compared exactly.
    static constexpr float kIdle = -1.0f;

    // With Globals::ReverbOn, disables the filter and starts (or restarts) the countdown; then plays the
    // click once, over whatever is still sounding. Main thread.
    void PlayClick();

    // Counts the countdown down by the frame time; the first frame that takes it below zero ends it and
    // enables the filter again if reverb is still on. A value of exactly zero waits for the next frame.
    // While it runs it keeps a window's frames coming, so it counts the time as it passes.
    void OnFrame() override;

    // Seconds left until the filter comes back, or kIdle.
    float TurnBackOnReverb() const { return turnbackonreverb; }

    static void Register();

private:
    float turnbackonreverb = kIdle;
};
