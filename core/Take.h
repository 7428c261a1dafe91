// A take: the hits of a performance (each with its kit, pad, velocity and the output frame where it
// sounded), its tempo, bar, kit, name and date, kept as a small text file under the user's data folder
// (takes/TakeMidi turns it into a Standard MIDI File). Main thread only.
//
// The file is one line of header, then one line per hit, then the length when the take was finished:
//     pulvano-take 1
//     name Take 3
//     date 2027-01-03T08:14:02Z
//     kit ROCK
//     tempo 120
//     beats 4
//     rate 48000
//     hit 24000 ROCK snare1 100
//     length 96000
// Frames count from the take's start. A journal is the same file while the take is being played: it has
// no length line yet, so a take cut off by a crash is known by its missing end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "platform/base/Result.h"

struct TakeHit {
    int64_t frame = 0;  // from the take's start, at the take's rate
    Globals::DrumSet kit = Globals::DrumSet::ROCK;
    std::string pad;     // the pad's object in its kit ("snare1")
    int velocity = 127;  // 1..127
};

class Take {
public:
    static constexpr int kTicksPerQuarter = 960;

    std::string name;
    std::string date;  // UTC, ISO 8601
    Globals::DrumSet kit = Globals::DrumSet::ROCK;
    int tempo = 120;  // beats a minute
    int beats = 4;    // beats a bar
    int rate = 48000;
    int64_t length = 0;  // frames; 0 while the take is open
    bool finished = false;
    std::vector<TakeHit> hits;
    std::filesystem::path file;  // where it is kept

    // The header lines (everything before the first hit), the line of one hit and the closing line.
    std::string HeaderText() const;
    static std::string HitLine(const TakeHit& hit);
    std::string EndLine() const;

    // Reads a take or a journal; a line cut short by a crash (the last one, without its newline) is
    // dropped, any other line that is not understood is an error naming its line.
    [[nodiscard]] static engine::Result<Take> Load(const std::filesystem::path& file);
    // Writes the whole take to `file` (a temporary file renamed into place).
    [[nodiscard]] engine::Result<void> Save() const;

    double Seconds() const { return rate > 0 ? static_cast<double>(length) / rate : 0.0; }

    // The tick of a frame and the frame of a tick at the take's tempo and rate, rounded to the nearest.
    int64_t TickOf(int64_t frame) const;
    // The tempo as a MIDI file holds it: microseconds a quarter note, rounded.
    int64_t MicrosPerQuarter() const;
};
