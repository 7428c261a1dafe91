// The app as the JACK tests and benchmarks run it: its sound out through a JACK server of their own, a
// scene whose one component plays a click on every MIDI note struck, and the rig that holds the server,
// the app and the caller's own clients.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/midi/MidiInput.h"
#include "platform/mixer/AudioDevice.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/InstrumentTarget.h"
#include "tests/support/jack/JackClients.h"
#include "tests/support/jack/JackServer.h"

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

// A JACK server of the caller's own, the app on it with its MIDI input, and the caller's note sender and
// onset recorder, each made by the caller. Main thread.
struct JackRig {
    JackRig() = default;
    JackRig(const JackRig&) = delete;
    JackRig& operator=(const JackRig&) = delete;
    ~JackRig() { Close(); }

    // Starts the app's MIDI input as client `clientName`, posting what it hears to the app's backend.
    void StartMidi(const std::string& clientName);
    // The app's main loop for `length`: events dispatched as they come, the audio engine's upkeep between.
    void Pump(std::chrono::steady_clock::duration length);
    // Lets go of what is held, in the order that is safe: the MIDI input, the app and its click, the
    // caller's clients, the server.
    void Close();

    std::unique_ptr<JackServer> server;
    std::unique_ptr<engine::Engine> app;
    std::unique_ptr<engine::MidiInput> midi;
    std::unique_ptr<NoteSender> sender;
    std::unique_ptr<OnsetRecorder> recorder;
};

}  // namespace jacktest
