// The instrument side of a component type: what it does when a key that plays it goes down or up, or a
// drum controller strikes or grabs a note. The engine delivers these, as each event arrives, to every
// active component whose type implements it.
#pragma once

#include "platform/input/InputEvent.h"

namespace engine {

class InstrumentTarget {
public:
    virtual ~InstrumentTarget() = default;

    // A key went down or came up; a key held down does not repeat here.
    virtual void OnInstrumentKey(Key key, bool down) {
        (void)key;
        (void)down;
    }
    // A MIDI note: velocity 1..127 strikes it, 0 ends it (a note-off).
    virtual void OnMidiNote(int note, int velocity) {
        (void)note;
        (void)velocity;
    }
    // Polyphonic aftertouch: the pressure (0..127) on a struck note.
    virtual void OnMidiAftertouch(int note, int pressure) {
        (void)note;
        (void)pressure;
    }
};

}  // namespace engine
