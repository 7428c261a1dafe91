// Plays a take back through the app's sample pool, each hit placed at its exact output frame from the
// moment playback started (sample for sample as it was recorded), while the kit stays playable. Hits are
// handed to the mixer a little ahead of their place, from the frame step. The playback is process-wide; the
// audio clock it keeps to is the one each call is given (the calling component's mixer). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Take.h"
#include "platform/runtime/Transport.h"

class TakePlayer {
public:
    // Plays a hit's pad at its velocity, as the app plays it (the kit's pad's sound).
    using SampleOf = std::function<void(Globals::DrumSet kit, const std::string& pad, int velocity)>;

    // How far ahead of its place a hit is handed to the mixer: a few frames' worth, so a slow frame never
    // makes one late.
    static constexpr double kLeadSeconds = 0.1;

    static void Play(const engine::Transport& transport, Take take, SampleOf sampleOf);
    static void Stop();
    static bool Playing() { return state().playing; }
    // The take playing (or last played) and the seconds played of it.
    static const Take& Current() { return state().take; }
    static double Seconds(const engine::Transport& transport);
    // Once a frame: hands the coming hits to the mixer; ends playback after the take's length.
    static void Step(const engine::Transport& transport);

private:
    struct State {
        bool playing = false;
        Take take;
        SampleOf sampleOf;
        int64_t origin = 0;
        size_t next = 0;
    };
    static State& state();
};
