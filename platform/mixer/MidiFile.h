// Standard MIDI Files: the notes of a drum performance written as a type 0 file (one track, its tempo and
// time signature first), and any type 0 or 1 file read back into note-ons placed in seconds through the
// file's tempo map. Plain functions on values; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace engine {

struct MidiNote {
    int64_t tick = 0;      // from the start of the file
    double seconds = 0.0;  // the same place through the tempo map (filled by the reader)
    uint8_t channel = 9;   // 0..15; 9 is General MIDI percussion (channel 10)
    uint8_t note = 0;
    uint8_t velocity = 100;  // 1..127: only note-ons with a velocity are notes
};

struct MidiSong {
    int ticksPerQuarter = 960;
    // The first tempo of the file (quarter notes a minute) and its time signature's beats a bar.
    double bpm = 120.0;
    int beatsPerBar = 4;
    std::string name;             // the track's name, if any
    std::vector<MidiNote> notes;  // note-ons in time order
    int64_t endTick = 0;          // the end of the track (at least the last note)
};

// Reads a file of at most 64 MB. The error says what is wrong ("not a Standard MIDI File", "track 2 ends
// inside an event", ...).
[[nodiscard]] Result<MidiSong> ReadMidiFile(const std::filesystem::path& file);
[[nodiscard]] Result<MidiSong> ParseMidi(std::span<const uint8_t> bytes);

// A type 0 file of the song: its name, tempo and time signature, then every note as a note-on and a short
// note-off on its channel, at the notes' ticks.
std::vector<uint8_t> EncodeMidi(const MidiSong& song);
// Writes the file whole or not at all (a temporary file renamed into place).
[[nodiscard]] Result<void> WriteMidiFile(const std::filesystem::path& file, const MidiSong& song);

}  // namespace engine
