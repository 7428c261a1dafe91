// How each kit is played without touching the screen: the computer keys and the General MIDI notes of
// every pad, and which pads are cymbals a hand can grab (choke).
#pragma once

#include <array>
#include <span>

struct PadControl {
    const char* pad;  // the pad's object in the kit ("snare1")
    // The keys that strike it, by their script names, separated by spaces ("Space B"). The keys are laid
    // out as the kit is on screen: cymbals on the digit row, toms and the ride on the row below, hi-hat,
    // snare and floor toms on the middle row, bass drums and the lowest pads on the bottom row and Space.
    const char* keys;
    // The General MIDI notes that are this pad's own (0 ends the list); notes no pad names reach the
    // nearest pad through GmDrumNotes' fallbacks.
    std::array<int, 3> notes;
    // Polyphonic aftertouch on its note chokes it.
    bool cymbal;
};

class KitControls {
public:
    static std::span<const PadControl> Rock();
    static std::span<const PadControl> Jazz();
    static std::span<const PadControl> Metal();
};
