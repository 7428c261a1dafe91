// Records what is played: every pad's sound, whichever way it was struck (touch, mouse, keys, MIDI),
// with its kit, pad, velocity and the output frame where the mixer started it, into the take being
// recorded, and journals each hit to disk as it comes. Process-wide, main thread only.
//
// The pads call it through a Tap around each sound they start. The tap tags the play; the mixer reports
// the frame where the tagged sound started, and Collect (once a frame, and at the end) turns the reports
// into hits. A hit whose play was refused never sounded and is not recorded. The take is process-wide; the
// mixer whose plays are tagged and whose reports are collected is the one each call is given (the calling
// component's).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Globals.h"
#include "core/Take.h"
#include "platform/runtime/Transport.h"

class TakeRecorder {
public:
    // Around one pad's sound: the mixer it plays through, its kit, its pad's object name and the gain it
    // plays at.
    class Tap {
    public:
        Tap(const engine::Transport& transport, Globals::DrumSet kit, std::string_view pad, float gain);
        ~Tap();
        Tap(const Tap&) = delete;
        Tap& operator=(const Tap&) = delete;

    private:
        engine::Transport transport;
        bool tagged = false;
    };

    // While a take plays back its hits are not recorded again.
    class PlaybackScope {
    public:
        PlaybackScope() { playback++; }
        ~PlaybackScope() { playback--; }
        PlaybackScope(const PlaybackScope&) = delete;
        PlaybackScope& operator=(const PlaybackScope&) = delete;
    };

    // Starts a take whose frame 0 is output frame `origin`; sounds before it are not taken. `journal`
    // names the file each hit is appended to (nothing is journalled when empty).
    static void Start(Take take, int64_t origin, const std::filesystem::path& journal);
    // How many takes have been started, recorded or played back: a pad's choice of velocity layers starts
    // afresh with each, so that a take played back or rendered from its first hit sounds the recordings it
    // was played with.
    static uint64_t Starts() { return starts; }
    // A take's playback begins: the pads' choices of layers start afresh.
    static void StartPlayback() { starts++; }
    // Starts a take after a count-in: its frame 0 is `countInBeats` beats (at the take's tempo) after the
    // frame the mixer reports for the metronome start tagged `metronomeTag`.
    static void StartAfterCountIn(Take take, uint32_t metronomeTag, int countInBeats,
                                  const std::filesystem::path& journal);
    static bool Active() { return state().active; }
    // The output frame of the take's frame 0, or -1 while the count-in's start is not known yet.
    static int64_t Origin() { return state().origin; }

    // Takes the mixer's reports into the take and writes the new hits to the journal, flushed.
    static void Collect(const engine::Transport& transport);
    // The same with the running engine's mixer, for a caller outside a scene (a test driving an engine).
    static void Collect() { Collect(engine::Transport::Running()); }
    // Ends the take at output frame `end`: collects what is left, closes the journal with the take's
    // length and returns the take (its file the journal, when one was written).
    static Take Stop(const engine::Transport& transport, int64_t end);
    // The same with the running engine's mixer, for a caller outside a scene (a test driving an engine).
    static Take Stop(int64_t end) { return Stop(engine::Transport::Running(), end); }
    static const Take& Current() { return state().take; }

    // A new tag for a play whose place the caller wants reported (the metronome's start).
    static uint32_t NewTag();

private:
    struct Pending {
        Globals::DrumSet kit;
        std::string pad;
        int velocity;
        int64_t asked;  // the output frame when the play was asked for
    };
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct State {
        bool active = false;
        Take take;
        int64_t origin = -1;
        uint32_t countInTag = 0;
        int countInBeats = 0;
        uint32_t nextTag = 1;
        std::unordered_map<uint32_t, Pending> pending;
        std::vector<std::pair<int64_t, Pending>> placedEarly;  // placed before the origin was known
        std::filesystem::path journalPath;
        std::unique_ptr<std::FILE, FileCloser> journal;
    };
    static State& state();
    static inline uint64_t starts = 0;
    static inline int playback = 0;
    static void Place(int64_t frame, Pending hit);
    static void OpenJournal();
};
