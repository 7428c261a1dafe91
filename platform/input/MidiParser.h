// Reads the MIDI byte stream a drum kit or pad controller sends and picks out what drums answer to:
// note-ons, note-offs and polyphonic aftertouch, on any channel. Everything else is stepped over as
// the protocol says: running status (a note without its status byte repeats the last one), SysEx of any
// length, real-time bytes anywhere (even inside a message), system common messages (which end running
// status), stray data bytes with no status to belong to, and a message cut short by a new status byte.
// It keeps a few bytes of state and never allocates, so a message may arrive split across calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

struct MidiMessage {
    enum class Kind { NoteOn, NoteOff, PolyPressure };
    Kind kind = Kind::NoteOn;
    int channel = 0;  // 0..15
    int note = 0;     // 0..127
    int value = 0;    // velocity 1..127 (NoteOn), release velocity (NoteOff) or pressure 0..127
};

class MidiParser {
public:
    // Calls emit(const MidiMessage&) for every complete message among the bytes. A note-on with
    // velocity 0 is a note-off, as the protocol defines it.
    template <class Emit>
    void Feed(const std::uint8_t* bytes, std::size_t count, Emit&& emit) {
        for (std::size_t i = 0; i < count; ++i) {
            MidiMessage message;
            if (Take(bytes[i], message)) emit(message);
        }
    }

private:
    // One byte; true when it completes a message of interest.
    bool Take(std::uint8_t byte, MidiMessage& message);

    std::uint8_t status = 0;  // the running status, 0 when there is none
    std::uint8_t first = 0;   // the first data byte of a two-byte message
    int have = 0;             // data bytes of the current message so far
    bool inSysEx = false;
};

}  // namespace engine
