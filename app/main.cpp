// The Pulvano executable: reads the command line, picks the window or the headless backend, starts the
// engine on the main scene and runs the frame loop.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/TakeCommands.h"
#include "platform/backend/jack/JackAudioDevice.h"
#include "platform/backend/midi/MidiInput.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/runtime/CommandLine.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"

int main(int argc, char** argv) {
    // Skips argv[0], the program's own name.
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = engine::ParseCommandLine(args);
    if (!parsed) {
        std::fprintf(stderr, "pulvano: %s\n", parsed.ErrorText().c_str());
        // Status 2 marks a bad command line; failures after parsing, such as an engine that does
        // not start, give 1.
        return 2;
    }
    if (parsed->help) {
        std::fputs(engine::CommandLineHelp(), stdout);
        return 0;
    }
    // Set before AssetRoot is read for the log line and before any engine starts.
    if (!parsed->assetRoot.empty()) engine::SetAssetRoot(parsed->assetRoot);
    // Installed, in a checkout or pointed elsewhere: the first line says which assets this run plays.
    engine::LogInfo("Assets from " + engine::AssetRoot().string());

    engine::RegisterEngineComponents();
    RegisterAppComponents();

    const engine::EngineOptions& options = parsed->options;
    // Leaves before a backend is made, since RenderMidiFile creates its own headless one.
    if (!options.renderMidi.empty()) return RenderMidiFile(options);
    std::unique_ptr<engine::Backend> backend;
    if (options.headless) {
        backend = engine::CreateHeadlessBackend(options.screen);
    } else {
        engine::WindowConfig window;
        window.size = options.screen;
        if (options.audioOutput == "jack") {
            engine::JackAudioOptions jack;
            // Empty ports skip the parser and keep the default JACK options; only text that fails
            // to parse ends the run.
            if (!options.audioPorts.empty() && !engine::ParseJackAudioPorts(options.audioPorts, jack)) {
                std::fprintf(stderr, "pulvano: --audio-ports needs none, PORT or PORT,PORT (client:port)\n");
                return 2;
            }
            window.audioOutput = engine::JackAudioOutput(jack);
        }
        backend = engine::CreateWindowBackend(window);
    }
    // Checked before the move below, which hands the backend to the engine.
    if (!backend) return 1;

    engine::Engine app(options, std::move(backend));
    if (auto started = app.Start(); !started) {
        engine::LogError(started.ErrorText());
        return 1;
    }
    // An explicit MIDI option wins; without one, a windowed run gets MIDI input and a headless run
    // does not.
    if (options.midi.value_or(!options.headless)) {
        // Taken from app because the local pointer was emptied by the move. The callback holds
        // this reference and posts each MIDI event to the backend.
        engine::Backend& device = app.GetBackend();
        app.AddInputSource(std::make_unique<engine::MidiInput>(
            [&device](const engine::InputEvent& event) { device.PostEvent(event); }));
    }
    StartRunTakes(options, app);
    const int status = app.Run();
    const bool recorded = FinishRunTakes(options, app);
    // A recording that could not be written forces status 1, even after a run that ended with 0.
    return recorded ? status : 1;
}
