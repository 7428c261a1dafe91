// The app as the JACK tests and benchmarks run it: its sound out through a JACK server of their own, and
// a scene whose one component plays a click on every MIDI note struck.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/mixer/AudioDevice.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/InstrumentTarget.h"

namespace jacktest {

// The app's sound on the test's JACK server as client `clientName`, connected to nothing until the
// caller connects it.
engine::AudioDeviceOpener JackOutput(const std::string& clientName);

// Plays the click on every MIDI note struck.
class MidiClick : public engine::Component, public engine::InstrumentTarget {
public:
    // The click every instance plays; set once the app has loaded it, cleared before the app goes.
    static std::shared_ptr<const engine::AudioClip>& Clip();
    void OnMidiNote(int note, int velocity) override;
    static void Register();
};

// Writes the click ("click.wav": 32 frames at half level, 48 kHz) and a scene ("s.json") of one object
// with a MidiClick into `folder`. False, with `error`, when a file cannot be written.
bool WriteClickScene(const std::filesystem::path& folder, std::string& error);

// The app (not yet started) on a 64 x 64 headless screen with its sound out through JACK as
// `clientName`, its settings in `folder` and the scene that WriteClickScene writes there. The asset root
// must already be `folder`.
std::unique_ptr<engine::Engine> MakeJackApp(const std::filesystem::path& folder,
                                            const std::string& clientName);

}  // namespace jacktest
