// A take as a Standard MIDI File, and the kits' tables of keys and notes by kit.
#pragma once

#include <span>

#include "core/Take.h"
#include "kits/KitControls.h"
#include "platform/mixer/MidiFile.h"

// The table of the keys and notes of a kit's pads.
std::span<const PadControl> KitControlsOf(Globals::DrumSet kit);

// The take as a type 0 MIDI file: every hit on channel 10 with its pad's own note and its velocity, at its
// time in ticks of the take's tempo (960 to the quarter note); the end of the track at the take's length.
engine::MidiSong TakeToMidi(const Take& take);
