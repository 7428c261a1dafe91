/*
 * Holds each kit's key and note bindings as constant tables and hands them out as spans, so the
 * rows outlive every kit that refers to them. KitInstrument turns the rows into lookups from key
 * and note to row index, and reports strikes by that index. OwnNote goes the other way, from a
 * pad's name to its note.
 */
#include "kits/KitControls.h"

namespace {

// clang-format off
const PadControl kRock[] = {
    {"splash",   "Q",       {55}, true},
    {"crash1",   "3",       {49}, true},
    {"crash2",   "7",       {57}, true},
    {"china",    "0",       {52}, true},
    {"tom1",     "T",       {50, 48, 47}, false},
    {"ride",     "O",       {51, 53, 59}, true},
    {"hihat",    "A",       {42, 44, 46}, false},
    {"snare1",   "D",       {38, 37}, false},
    {"tom2",     "J",       {45, 43, 41}, false},
    {"bassdrum", "Space B", {36, 35}, false},
    {"snare2",   "M",       {40, 39}, false},
};

// Note 59 strikes crash3 here, not the ride as in the rock table. Unlisted notes follow the
// fallbacks: 39 leads to 40, then to 38, the snare.
const PadControl kJazz[] = {
    {"splash",   "Q",       {55}, true},
    {"crash1",   "3",       {49}, true},
    {"crash2",   "6",       {57}, true},
    {"crash3",   "8",       {59}, true},
    {"china",    "0",       {52}, true},
    {"tom1",     "R",       {50}, false},
    {"tom2",     "T",       {48}, false},
    {"tom3",     "Y",       {47, 45}, false},
    {"ride",     "O",       {51, 53}, true},
    {"hihat",    "A",       {42, 44, 46}, false},
    {"snare",    "D",       {38}, false},
    {"tom4",     "J",       {43}, false},
    {"bassdrum", "Space B", {36}, false},
    {"tom5",     "M",       {41}, false},
};

// Without 35 in its row, bassdrum2 would lose that note to bassdrum1, since 35 falls back to 36.
const PadControl kMetal[] = {
    {"china1",    "Q",       {52}, true},
    {"crash1",    "3",       {49}, true},
    {"crash2",    "6",       {57}, true},
    {"crash3",    "8",       {55}, true},
    {"china2",    "0",       {59}, true},
    {"tom1",      "R",       {50}, false},
    {"tom2",      "T",       {48, 47}, false},
    {"tom3",      "Y",       {45}, false},
    {"ride",      "O",       {51, 53}, true},
    {"hihat",     "A",       {42, 44, 46}, false},
    {"snare",     "D",       {38}, false},
    {"tom4",      "K",       {43, 41}, false},
    {"bassdrum1", "Space V", {36}, false},
    {"bassdrum2", "B",       {35}, false},
};
// clang-format on

}  // namespace

int KitControls::OwnNote(std::span<const PadControl> controls, std::string_view pad) {
    // Compares the text, not the pointers; rock's "tom1" gives 50, so the order within notes
    // matters.
    for (const PadControl& control : controls)
        if (pad == control.pad) return control.notes[0];
    return 0;
}

std::span<const PadControl> KitControls::Rock() {
    return kRock;
}

std::span<const PadControl> KitControls::Jazz() {
    return kJazz;
}

std::span<const PadControl> KitControls::Metal() {
    return kMetal;
}
