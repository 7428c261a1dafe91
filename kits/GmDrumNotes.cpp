#include "kits/GmDrumNotes.h"

namespace {

// Each fallback leads to a drum of the same family (a second crash to the first, a ride bell to the
// ride, a floor tom up the toms), then towards the snare, kick, hi-hat or ride that every kit has.
// Hand percussion falls to the drum or cymbal that sounds nearest; whistles and the cuica have none.
const GmDrumNote kNotes[] = {
    {35, "Acoustic Bass Drum", 36},
    {36, "Bass Drum 1", 35},
    {37, "Side Stick", 38},
    {38, "Acoustic Snare", 40},
    {39, "Hand Clap", 40},
    {40, "Electric Snare", 38},
    {41, "Low Floor Tom", 43},
    {42, "Closed Hi-Hat", 44},
    {43, "High Floor Tom", 45},
    {44, "Pedal Hi-Hat", 42},
    {45, "Low Tom", 47},
    {46, "Open Hi-Hat", 42},
    {47, "Low-Mid Tom", 48},
    {48, "Hi-Mid Tom", 50},
    {49, "Crash Cymbal 1", 57},
    {50, "High Tom", 48},
    {51, "Ride Cymbal 1", 59},
    {52, "Chinese Cymbal", 57},
    {53, "Ride Bell", 51},
    {54, "Tambourine", 46},
    {55, "Splash Cymbal", 57},
    {56, "Cowbell", 53},
    {57, "Crash Cymbal 2", 49},
    {58, "Vibraslap", 54},
    {59, "Ride Cymbal 2", 51},
    {60, "Hi Bongo", 50},
    {61, "Low Bongo", 48},
    {62, "Mute Hi Conga", 48},
    {63, "Open Hi Conga", 47},
    {64, "Low Conga", 45},
    {65, "High Timbale", 50},
    {66, "Low Timbale", 48},
    {67, "High Agogo", 56},
    {68, "Low Agogo", 56},
    {69, "Cabasa", 54},
    {70, "Maracas", 54},
    {71, "Short Whistle", 0},
    {72, "Long Whistle", 0},
    {73, "Short Guiro", 54},
    {74, "Long Guiro", 54},
    {75, "Claves", 37},
    {76, "Hi Wood Block", 37},
    {77, "Low Wood Block", 37},
    {78, "Mute Cuica", 0},
    {79, "Open Cuica", 0},
    {80, "Mute Triangle", 53},
    {81, "Open Triangle", 53},
};

}  // namespace

std::span<const GmDrumNote> GmDrumNotes::All() {
    return kNotes;
}

const GmDrumNote* GmDrumNotes::Find(int note) {
    if (note < First || note > Last) return nullptr;
    return &kNotes[note - First];
}
