// How each kit is played without touching the screen: the computer keys and the General MIDI notes of
// every pad, and which pads are cymbals a hand can grab (choke).
#pragma once

#include <array>
#include <span>
#include <string_view>

struct PadControl {
    const char* pad;  // the pad's object in the kit ("snare1")
    // The keys that strike it, by their script names, separated by spaces ("Space B"). The keys are laid
    // out as the kit is on screen: cymbals on the digit row, toms and the ride on the row below, hi-hat,
    // snare and floor toms on the middle row, bass drums and the lowest pads on the bottom row and Space.
    const char* keys;
    // The General MIDI notes that are this pad's own (0 ends the list); notes no pad names reach the
    // nearest pad through GmDrumNotes' fallbacks. The first is the pad's one note: no other pad of the kit
    // has it, and an exported take writes the pad's hits with it, so the file plays back on the same pads.
    std::array<int, 3> notes;
    // Polyphonic aftertouch on its note chokes it.
    bool cymbal;
};

class KitControls {
public:
    static std::span<const PadControl> Rock();
    static std::span<const PadControl> Jazz();
    static std::span<const PadControl> Metal();
    // The pad's one note (its first own note), or 0 for a pad the table does not name.
    static int OwnNote(std::span<const PadControl> controls, std::string_view pad);
};
