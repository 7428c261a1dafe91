// How the engine runs: with a window or headless, at which frame rate, for how long, and what it
// captures for automation. Filled from the command line (CommandLine.h) or by tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/Geometry.h"
#include "platform/mixer/AudioTiming.h"

namespace engine {

struct EngineOptions {
    bool headless = false;
    // Frames a second. With fixedFps every frame advances time by exactly 1/fixedFps, which makes runs
    // repeatable; a headless run then steps as fast as it can unless `realtime` is set.
    int fixedFps = 0;
    int targetFps = 60;
    bool realtime = false;
    long quitAfter = -1;  // frames; -1 runs until asked to quit
    Size screen{1280, 720};
    std::filesystem::path settingsPath;  // empty: the user's data folder
    std::filesystem::path captureFrame;
    std::filesystem::path captureAudio;
    std::filesystem::path dumpScene;
    std::filesystem::path inputScript;
    int audioBuffer = 128;
    // The gain of the whole mix before the output's peak limiter: a full kit played hard (every pad at
    // full strength, the samples peaking at -1 dBFS) stays under the limiter's threshold but for its
    // loudest coincidences.
    float audioHeadroom = 0.5f;
    // The look-ahead of the output's peak limiter: 1.5 ms, so that what limiting remains eases in before a
    // peak rather than cutting into it; every sound comes out that much after its place in the mix.
    float audioLimiterLookAheadSeconds = 0.0015f;
    // The sound output with a window (--audio): "sdl" (the default) or "jack", and where JACK's outputs
    // go (--audio-ports: "none", "PORT" or "PORT,PORT"; empty: the system's playback ports).
    std::string audioOutput = "sdl";
    std::string audioPorts;
    // Where the sound of a hit starts on the audio device; headless runs always start it with the next
    // block, in step with the frames.
    AudioTiming audioTiming = AudioTiming::Stamped;
    std::string scene = "Scenes/Main.json";
    // Reads MIDI instruments (--midi on|off); unset: on with a window, off headless, so that automation
    // runs see only their own input.
    std::optional<bool> midi;
    // The base address of every cloud service for this run (--services); empty: the address in the
    // services configuration file, if any.
    std::string servicesUrl;
    // The app's takes: --record writes the run's hits as a MIDI file at exit; --render renders a MIDI
    // file to --out (WAV or FLAC) on --kit (empty: the kit on screen) and exits; --metronome clicks from
    // the start at this tempo (0: off).
    std::filesystem::path recordMidi;
    std::filesystem::path renderMidi;
    std::filesystem::path renderOut;
    std::string renderKit;
    int metronomeBpm = 0;
};

}  // namespace engine
