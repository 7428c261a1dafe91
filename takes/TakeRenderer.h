// Renders hits to sound offline, faster than real time: a headless audio engine of its own (nothing of
// the running app's sound is touched) with the app's sample pool, each pad's sample and velocity layers
// loaded into it as the kits load theirs, and each hit played as a key or a MIDI drum kit plays it (the
// same layer choice, gain and low-pass), at its exact frame. Main thread only.
#pragma once

#include <filesystem>
#include <vector>

#include "core/Take.h"
#include "platform/base/Result.h"
#include "platform/mixer/MidiFile.h"
#include "takes/TakeMidi.h"

class TakeRenderer {
public:
    // The streams of the rendering's pool: as many as the app's (AppController::kPoolStreams), so voices
    // make way for each other as they do live.
    static constexpr int kPoolStreams = 16;

    // The hits of a MIDI file on a kit: every note goes to the pad a MIDI drum kit's note would strike
    // (its own, or the one its fallbacks reach); notes of no pad are left out. Only channel 10 is taken
    // when the file has notes there (other channels hold other instruments); otherwise every channel.
    static std::vector<TakeHit> HitsOfMidi(const engine::MidiSong& song, Globals::DrumSet kit, int rate);

    // How the app sounds its pads: the reverb setting of the engine's mixer bus, and lag optimisation (on:
    // every hit through the low-latency pool, dry; off: through the kit's one-shot source and the bus), as
    // keys and MIDI strikes play live.
    struct Sound {
        bool reverb = false;
        bool lowLatency = true;
    };

    // Renders the hits (frames at `rate`, in time order) and writes a WAV or FLAC file. The sound goes on
    // after `length` frames until every voice has rung out.
    [[nodiscard]] static engine::Result<void> RenderToFile(const std::vector<TakeHit>& hits, int64_t length,
                                                           int rate, Sound sound,
                                                           const std::filesystem::path& out);
    // The same into memory: interleaved stereo.
    [[nodiscard]] static engine::Result<std::vector<float>> Render(const std::vector<TakeHit>& hits,
                                                                   int64_t length, int rate, Sound sound);
};
