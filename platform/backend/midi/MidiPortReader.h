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
