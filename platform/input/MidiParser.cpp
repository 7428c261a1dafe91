#include "platform/input/MidiParser.h"

namespace engine {

bool MidiParser::Take(std::uint8_t byte, MidiMessage& message) {
    if (byte >= 0xF8) return false;  // real-time (clock, start, stop, active sensing): anywhere, no effect
    if (byte & 0x80) {
        have = 0;
        inSysEx = byte == 0xF0;
        // SysEx, its end and the system common messages end running status; their data is stepped over.
        status = byte < 0xF0 ? byte : 0;
        return false;
    }
    if (inSysEx || status == 0) return false;
    const std::uint8_t type = status & 0xF0;
    const int needed = type == 0xC0 || type == 0xD0 ? 1 : 2;
    if (++have < needed) {
        first = byte;
        return false;
    }
    have = 0;  // the status runs on for the next message
    if (type != 0x80 && type != 0x90 && type != 0xA0) return false;
    message.channel = status & 0x0F;
    message.note = first;
    message.value = byte;
    if (type == 0xA0)
        message.kind = MidiMessage::Kind::PolyPressure;
    else
        message.kind = type == 0x90 && byte > 0 ? MidiMessage::Kind::NoteOn : MidiMessage::Kind::NoteOff;
    return true;
}

}  // namespace engine
