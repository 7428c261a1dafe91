/*
 * Runs a port's bytes through its parser and turns the resulting messages into posted, counted
 * events.
 */
#include "platform/backend/midi/MidiPortReader.h"

namespace engine {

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
