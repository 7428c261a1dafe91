#include "platform/backend/midi/MidiPortReader.h"

namespace engine {

std::chrono::steady_clock::time_point SequencerTimeline::Place(
    double secondsSincePrevious, std::chrono::steady_clock::time_point received) {
    // Beyond this a reception is taken to be on time and the stamps to have drifted.
    constexpr auto TooLate = std::chrono::milliseconds(20);
    if (!started || !(secondsSincePrevious >= 0) || secondsSincePrevious > 3600) {
        started = true;
        stamp = {};
        origin = received;
        return received;
    }
    stamp += std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(secondsSincePrevious));
    const auto placed = origin + stamp;
    if (received < placed) {
        // It cannot have been received before it was played: this one waited less than any before it.
        origin = received - stamp;
        return received;
    }
    if (received - placed > TooLate) {
        origin = received - stamp;
        return received;
    }
    return placed;
}

void MidiPortReader::Receive(const std::uint8_t* bytes, std::size_t count,
                             std::chrono::steady_clock::time_point arrived) {
    parser.Feed(bytes, count, [&](const MidiMessage& message) {
        if (message.kind == MidiMessage::Kind::NoteOff) return;
        InputEvent event;
        // Whatever passes the check above and is not NoteOn becomes aftertouch, including any kind
        // added later.
        event.type = message.kind == MidiMessage::Kind::NoteOn ? InputEvent::Type::MidiNote
                                                               : InputEvent::Type::MidiAftertouch;
        event.note = message.note;
        event.value = message.value;
        event.time = arrived;
        post(event);
        // Counted after posting, so Posted can briefly trail the events handed over.
        ++posted;
    });
}

}  // namespace engine
