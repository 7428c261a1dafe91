// The General MIDI percussion notes (35 to 81) that drum kits and pad controllers send, and for each the
// next nearest instrument to try when a kit has no pad for it.
#pragma once

#include <span>

struct GmDrumNote {
    int note;
    const char* name;
    int fallback;  // the note whose pad plays this one where a kit has none of its own; 0 for none
};

class GmDrumNotes {
public:
    static constexpr int First = 35;
    static constexpr int Last = 81;

    static std::span<const GmDrumNote> All();
    // The entry of a note, or null outside 35..81.
    static const GmDrumNote* Find(int note);
};
