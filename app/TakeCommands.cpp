/*
 * Serves the command line's two jobs for takes. RenderMidiFile is a complete run of its own: it
 * reads the MIDI file, starts a headless engine for the settings and rate, turns the song into
 * hits and writes the sound file. StartRunTakes and FinishRunTakes instead bracket a normal run
 * and must be called in that order on a started engine. Between them the open take lives in
 * TakeRecorder, not here.
 */
#include "app/TakeCommands.h"

#include <memory>

#include "core/Globals.h"
#include "core/Metronome.h"
#include "core/Prefs.h"
#include "core/TakeRecorder.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/base/UtcTime.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/MidiFile.h"
#include "platform/runtime/Transport.h"
#include "takes/TakeMidi.h"
#include "takes/TakeRenderer.h"

namespace {

// Matches lower-case names exactly; "rock", "Jazz" and an unknown name all give ROCK. The caller
// handles an empty name itself.
Globals::DrumSet KitNamed(const std::string& name) {
    if (name == "jazz") return Globals::DrumSet::JAZZ;
    if (name == "metal") return Globals::DrumSet::METAL;
    return Globals::DrumSet::ROCK;
}

}  // namespace

int RenderMidiFile(const engine::EngineOptions& given) {
    // The file is read first: one that cannot be read stops everything before anything is written.
    auto song = engine::ReadMidiFile(given.renderMidi);
    if (!song) {
        engine::LogError("cannot render: " + song.ErrorText());
        return 1;
    }
    // Works on a copy because the caller's options are const; the capture, dump and script
    // requests are blanked so that this engine is not given them.
    engine::EngineOptions options = given;
    options.headless = true;
    options.captureAudio.clear();
    options.captureFrame.clear();
    options.dumpScene.clear();
    options.inputScript.clear();
    // The engine gives the settings (the kit on screen) and the output rate; nothing is drawn or mixed.
    engine::Engine app(options, engine::CreateHeadlessBackend(options.screen));
    if (auto started = app.Start(); !started) {
        engine::LogError(started.ErrorText());
        return 1;
    }
    // Runs before the kit, reverb and lag settings are read from Globals below.
    Prefs::LoadPrefs();
    const Globals::DrumSet kit = options.renderKit.empty() ? Globals::drumset : KitNamed(options.renderKit);
    // One rate serves both calls below, so the hits are placed and the sound is written on the
    // same frame scale.
    const int rate = app.Audio()->SampleRate();
    const std::vector<TakeHit> hits = TakeRenderer::HitsOfMidi(song.Value(), kit, rate);
    auto written =
        TakeRenderer::RenderToFile(hits, 0, rate, {Globals::ReverbOn, Globals::LagOpt}, options.renderOut);
    if (!written) {
        engine::LogError(written.ErrorText());
        return 1;
    }
    engine::LogInfo("Rendered " + std::to_string(hits.size()) + " hits of \"" + options.renderMidi.string() +
                    "\" on the " + std::string(Globals::StoredName(kit)) + " kit to \"" +
                    options.renderOut.string() + "\"");
    return 0;
}

// The metronome comes first because the take copies its tempo and beats. A tempo of 0 leaves it
// loaded but not started.
void StartRunTakes(const engine::EngineOptions& options, engine::Engine& app) {
    Metronome::Load(app.GetScene().Context());
    if (options.metronomeBpm > 0) Metronome::StartForRun(app.GetScene().Context(), options.metronomeBpm);
    if (options.recordMidi.empty()) return;
    Take take;
    take.name = options.recordMidi.stem().string();
    take.date = engine::UtcNowText();
    take.tempo = Metronome::Tempo();
    take.beats = Metronome::Beats();
    take.rate = engine::Transport(app.Audio()).SampleRate();
    TakeRecorder::Start(std::move(take), 0, {});
}

// With no recording asked for this reports success, so main keeps the run's own status.
bool FinishRunTakes(const engine::EngineOptions& options, engine::Engine& app) {
    if (options.recordMidi.empty()) return true;
    const engine::Transport transport(app.Audio());
    Take take = TakeRecorder::Stop(transport, transport.FramesMixed());
    // The first hit decides the take's kit, even if later hits used another; an empty take gets
    // the current kit.
    take.kit = take.hits.empty() ? Globals::drumset : take.hits.front().kit;
    auto written = engine::WriteMidiFile(options.recordMidi, TakeToMidi(take));
    if (!written) {
        engine::LogError("cannot write the recording: " + written.ErrorText());
        return false;
    }
    engine::LogInfo("Recorded " + std::to_string(take.hits.size()) + " hits to \"" +
                    options.recordMidi.string() + "\"");
    return true;
}
