/*
 * Builds an engine whose picture is headless but whose sound goes out through JACK, and plays a
 * click in it for each struck note. WriteClickScene puts the sound and scene on disk, and
 * MakeJackApp points the engine at that scene. Notes heard by the rig's MIDI input are posted to
 * the app's backend, and Pump runs the loop that dispatches them. The clip is shared by every
 * MidiClick through one static pointer, which the caller fills and Close clears.
 */
#include "tests/support/jack/JackApp.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/backend/jack/JackAudioDevice.h"
#include "platform/mixer/WavWriter.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "tests/support/HeadlessWithAudioOutput.h"

namespace jacktest {

engine::AudioDeviceOpener JackOutput(const std::string& clientName) {
    engine::JackAudioOptions options;
    options.clientName = clientName;
    options.systemPlayback = false;  // the caller connects its recorder itself
    return engine::JackAudioOutput(options);
}

std::shared_ptr<const engine::AudioClip>& MidiClick::Clip() {
    static std::shared_ptr<const engine::AudioClip> clip;
    return clip;
}

// A note-on with velocity 0 is MIDI's other way to say note-off, so it plays nothing. Notes that
// come before the clip is set, or without a mixer, are silent too.
void MidiClick::OnMidiNote(int, int velocity) {
    engine::AudioEngine* mixer = Context().mixer;
    if (velocity > 0 && Clip() && mixer) mixer->PlayOneShot(Clip());
}

// The name must match the component type in the scene that WriteClickScene writes.
void MidiClick::Register() {
    engine::ComponentRegistry::Global().Register<MidiClick>("MidiClick");
}

bool WriteClickScene(const std::filesystem::path& folder, std::string& error) {
    auto writer =
        engine::WavWriter::Create(folder / "click.wav", 48000, engine::WavWriter::Format::Float32, error);
    if (!writer) return false;
    // Interleaved stereo: 64 values make the 32 frames passed to Write.
    const std::vector<float> click(2 * 32, 0.5f);
    if (!writer->Write(click.data(), 32) || !writer->Close()) {
        error = "cannot write " + (folder / "click.wav").string();
        return false;
    }
    std::ofstream scene(folder / "s.json");
    scene << R"({"reference": [100, 100],)"
          << R"( "objects": [{"name": "Kit", "components": [{"type": "MidiClick"}]}]})";
    // Closed before the test, so that a failure to flush the last bytes is caught as well.
    scene.close();
    if (!scene) {
        error = "cannot write " + (folder / "s.json").string();
        return false;
    }
    return true;
}

std::unique_ptr<engine::Engine> MakeJackApp(const std::filesystem::path& folder,
                                            const std::string& clientName) {
    engine::EngineOptions options;
    options.headless = false;
    options.settingsPath = folder / "settings.db";
    options.screen = {64, 64};
    options.scene = "s.json";
    return std::make_unique<engine::Engine>(options, std::make_unique<testsupport::HeadlessWithAudioOutput>(
                                                         options.screen, JackOutput(clientName)));
}

void JackRig::StartMidi(const std::string& clientName) {
    engine::MidiInputOptions options;
    options.clientName = clientName;
    // Needs app to be set. The callback keeps a reference to the app's backend, so midi must go
    // before app does.
    engine::Backend& device = app->GetBackend();
    midi = std::make_unique<engine::MidiInput>(
        [&device](const engine::InputEvent& event) { device.PostEvent(event); }, options);
}

void JackRig::Pump(std::chrono::steady_clock::duration length) {
    using Clock = std::chrono::steady_clock;
    for (auto end = Clock::now() + length; Clock::now() < end;) {
        // Waits are cut to 20 ms so that Update still runs when no event comes; a length of 50 ms
        // ends with a wait of about 10.
        app->DispatchUntil(std::min(end, Clock::now() + std::chrono::milliseconds(20)));
        app->Audio()->Update();
    }
}

void JackRig::Close() {
    // The input goes first because its callback posts into the app's backend, and the server last
    // because the others are its clients. Resetting an empty pointer does nothing, so the
    // destructor may repeat an earlier Close.
    midi.reset();
    app.reset();
    MidiClick::Clip().reset();
    sender.reset();
    recorder.reset();
    server.reset();
}

}  // namespace jacktest
