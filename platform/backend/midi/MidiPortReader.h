// What one MIDI input port's reader does with the bytes that arrive: parses them (MidiParser), stamps
// each note and aftertouch with the moment it arrived, and posts it as an input event. Note ends are not
// posted: a drum has nothing to release, and a flood of them would only fill the queue.
//
// Threads: Receive is called by one thread at a time (the port's MIDI thread); `post` must be callable
// from it (Backend::PostEvent is).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/input/InputEvent.h"
#include "platform/input/MidiParser.h"

namespace engine {

// The moments at which an ALSA sequencer port's messages were played, from the sequencer's time stamps as
// RtMidi hands them over (the seconds since the port's previous message) and the moments they were
// received: the stamps keep the spacing, and the earliest reception seen (the one that waited least)
// ties them to the steady clock. A reception that came long after its stamp's place (the stamps and the
// clock drifted apart, or the port was reopened) ties them afresh.
class SequencerTimeline {
public:
    std::chrono::steady_clock::time_point Place(double secondsSincePrevious,
                                                std::chrono::steady_clock::time_point received);

private:
    bool started = false;
    std::chrono::nanoseconds stamp{0};  // the sum of the stamps so far
    std::chrono::steady_clock::time_point origin{};
};

class MidiPortReader {
public:
    using Post = std::function<void(const InputEvent&)>;

    explicit MidiPortReader(Post post) : post(std::move(post)) {}

    void Receive(const std::uint8_t* bytes, std::size_t count,
                 std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now());

    // Events posted so far. Any thread.
    std::uint64_t Posted() const { return posted; }

private:
    Post post;
    MidiParser parser;
    std::atomic<std::uint64_t> posted{0};
};

}  // namespace engine
