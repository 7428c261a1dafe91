// Standard MIDI Files read and written: chunks, variable-length numbers, running status, meta events and
// the tempo map.
#include "platform/mixer/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

namespace engine {
namespace {

// ReadMidiFile checks this before it allocates a buffer of the file's size; ParseMidi sets no
// limit of its own.
constexpr uintmax_t MaxFileBytes = 64u << 20;
constexpr uint32_t DefaultTempo = 500000;  // microseconds a quarter note: 120 BPM

// A cursor over bytes it does not own. Whoever reads asks Left first: Be and direct indexing check
// nothing. `at` must never pass the end, or the subtraction in Left would wrap round to a huge
// count.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;

    bool Left(size_t n) const { return bytes.size() - at >= n; }
    uint32_t Be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | bytes[at++];
        return v;
    }
    // A variable-length number: at most four bytes of seven bits.
    bool Vlq(uint32_t& out) {
        // The high bit of each byte says that another follows: 0x83 0x60 gives 3 << 7 | 0x60 =
        // 480. False means that the bytes ran out or that the fourth byte still asked for a fifth;
        // `out` then holds a partial value.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (!Left(1)) return false;
            const uint8_t b = bytes[at++];
            out = out << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
};

// Gathered track by track, so in no overall tick order until PlaceNotesInTime sorts them.
// ReadMetaEvent refuses a tempo of zero.
struct TempoChange {
    int64_t tick;
    uint32_t microsPerQuarter;
};

// The groups of seven bits are collected lowest first and written out backwards: 480 is stored as
// 0x60, 0x83 and leaves as 0x83 0x60. A full 32-bit value would take five bytes, one more than
// Reader::Vlq accepts, so callers cap times at 0x0FFFFFFF.
void PutVlq(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t buffer[5];
    int n = 0;
    buffer[n++] = value & 0x7F;
    while ((value >>= 7) != 0) buffer[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(buffer[--n]);
}

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// What the tracks gather besides the notes: the tempo map, and whether a time signature was seen.
struct TrackContext {
    MidiSong& song;
    std::vector<TempoChange>& tempos;
    // One context serves all the tracks, so the first signature met in file order wins, even if a
    // later track has one at an earlier tick.
    bool haveSignature = false;
};

// A meta event (its 0xFF read) at `tick`; true when it ends the track.
Result<bool> ReadMetaEvent(Reader& track, const std::string& where, int64_t tick, TrackContext& context) {
    if (!track.Left(1)) return Error{where + " ends inside a meta event"};
    const uint8_t type = track.bytes[track.at++];
    uint32_t length;
    // With the whole payload known to be there, the branches below need to check only that
    // `length` covers the bytes they use.
    if (!track.Vlq(length) || !track.Left(length)) return Error{where + " ends inside a meta event"};
    const uint8_t* data = track.bytes.data() + track.at;
    MidiSong& song = context.song;
    if (type == 0x51) {
        if (length != 3) return Error{where + " has a tempo that is not three bytes"};
        // Big-endian: 07 A1 20 is 500000 microseconds, 120 BPM.
        const uint32_t micros = static_cast<uint32_t>(data[0] << 16 | data[1] << 8 | data[2]);
        if (micros == 0) return Error{where + " has a tempo of zero"};
        context.tempos.push_back({tick, micros});
    } else if (type == 0x58 && length >= 1 && !context.haveSignature) {
        context.haveSignature = true;
        song.beatsPerBar = std::max(1, static_cast<int>(data[0]));
    } else if (type == 0x03 && song.name.empty()) {
        song.name.assign(reinterpret_cast<const char*>(data), length);
    } else if (type == 0x2F) {
        song.endTick = std::max(song.endTick, tick);
        return true;
    }
    // Skips the payload of every event that does not end the track, whether it was used above or
    // not, so unknown types pass without an error.
    track.at += length;
    return false;
}

// A channel message of `status` (its status byte read, or running) at `tick`; a note-on joins the notes.
Result<void> ReadChannelMessage(Reader& track, const std::string& where, uint8_t status, int64_t tick,
                                MidiSong& song) {
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
    // messages two. A wrong count here would put every later event of the track out of step.
    const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (!track.Left(static_cast<size_t>(dataBytes))) return Error{where + " ends inside a message"};
    const uint8_t a = track.bytes[track.at];
    const uint8_t b = dataBytes == 2 ? track.bytes[track.at + 1] : 0;
    track.at += static_cast<size_t>(dataBytes);
    if ((a | b) & 0x80) return Error{where + " has a data byte above 127"};
    // A note-on with velocity 0 is a note-off by the MIDI standard, so it adds no note. The
    // seconds stay 0 until PlaceNotesInTime, since the tempo map is complete only once every track
    // has been read.
    if ((status & 0xF0) == 0x90 && b > 0)
        song.notes.push_back({tick, 0.0, static_cast<uint8_t>(status & 0x0F), a, b});
    // Any channel message moves the end, so a note-off or controller after the last hit still
    // lengthens the song.
    song.endTick = std::max(song.endTick, tick);
    return {};
}

// One track's events into the song's notes and the tempo map; an error names the track.
Result<void> ReadTrack(Reader track, int number, TrackContext& context) {
    const std::string where = "track " + std::to_string(number);
    int64_t tick = 0;
    uint8_t running = 0;
    while (track.at < track.bytes.size()) {
        uint32_t delta;
        if (!track.Vlq(delta)) return Error{where + " ends inside an event's time"};
        tick += delta;
        if (!track.Left(1)) return Error{where + " ends before an event"};
        // Only looked at, not consumed: under running status this byte is already the first data
        // byte. After 90 24 64, the bytes 60 26 50 mean 96 ticks later, status 0x90 again, note 38
        // at velocity 80.
        uint8_t status = track.bytes[track.at];
        if (status & 0x80) {
            track.at++;
        } else if (running != 0) {
            status = running;  // running status: the data byte belongs to the last channel message
        } else {
            return Error{where + " has a data byte where an event should start"};
        }
        if (status == 0xFF) {
            auto ended = ReadMetaEvent(track, where, tick, context);
            if (!ended) return Error{ended.ErrorText()};
            if (ended.Value()) return {};
            // Meta events and SysEx cancel running status.
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!track.Vlq(length) || !track.Left(length))
                return Error{where + " ends inside a SysEx message"};
            track.at += length;
            running = 0;
        } else if (status >= 0xF0) {
            return Error{where + " has a system message that a file cannot hold"};
        } else {
            if (auto read = ReadChannelMessage(track, where, status, tick, context.song); !read) return read;
            // Set only from channel messages, so it holds 0x80 to 0xEF, or 0 when there is no
            // status to repeat.
            running = status;
        }
    }
    // A track without its end-of-track event: what it holds is still read.
    return {};
}

struct MidiHeader {
    uint32_t trackCount = 0;
    double secondsPerTickFixed = 0.0;  // SMPTE time: ticks are fixed fractions of a second; else 0
};

// The MThd chunk; sets the song's ticks a quarter note.
Result<MidiHeader> ReadHeader(Reader& file, MidiSong& song) {
    // Fourteen bytes cover the id, the length and the three two-byte fields. The length test must
    // come first, because Be reads without checking.
    if (!file.Left(14) || file.Be(4) != 0x4D546864)  // "MThd"
        return Error{"not a Standard MIDI File (no MThd header)"};
    const uint32_t headerLength = file.Be(4);
    if (headerLength < 6 || !file.Left(headerLength)) return Error{"the MIDI header is cut short"};
    const uint32_t format = file.Be(2);
    MidiHeader header;
    header.trackCount = file.Be(2);
    const uint32_t division = file.Be(2);
    // A header may be longer than the six bytes known here; the rest is stepped over so that the
    // next read starts at a chunk.
    file.at += headerLength - 6;
    if (format > 1) return Error{"a type 2 MIDI file (separate songs) cannot be played as one"};
    if (division == 0) return Error{"the MIDI file's time division is zero"};
    if (division & 0x8000) {
        // The high byte is the frame rate, negated in two's complement. For 0xE728, 0xE7 is -25,
        // so 25 frames of 0x28 = 40 ticks: 1000 ticks a second, 0.001 s each.
        const int framesPerSecond = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = static_cast<int>(division & 0xFF);
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return Error{"the MIDI file's SMPTE timing is invalid"};
        header.secondsPerTickFixed = 1.0 / (framesPerSecond * ticksPerFrame);
        // Half a second of ticks, which is a quarter note at 120 BPM: 500 in the example above.
        song.ticksPerQuarter = framesPerSecond * ticksPerFrame / 2;
    } else {
        song.ticksPerQuarter = static_cast<int>(division);
    }
    return header;
}

// The MTrk chunks after the header, at most `trackCount`; chunks of other kinds are skipped.
Result<void> ReadTracks(Reader& file, uint32_t trackCount, TrackContext& context) {
    uint32_t tracksRead = 0;
    while (file.at < file.bytes.size() && tracksRead < trackCount) {
        if (!file.Left(8)) return Error{"the MIDI file ends inside a chunk header"};
        const uint32_t id = file.Be(4);
        const uint32_t length = file.Be(4);
        if (!file.Left(length))
            return Error{"track " + std::to_string(tracksRead + 1) + " is cut short (the file ends early)"};
        if (id == 0x4D54726B) {  // "MTrk"
            Reader track{file.bytes.subspan(file.at, length)};
            if (auto read = ReadTrack(track, static_cast<int>(++tracksRead), context); !read) return read;
        }
        // Moves by the chunk's stated length, not by where ReadTrack stopped: that worked on its
        // own copy of a reader, and may have left bytes after the end-of-track event.
        file.at += length;
    }
    // Fewer tracks than the header promised are accepted; only none at all is an error.
    if (tracksRead == 0) return Error{"the MIDI file holds no track"};
    return {};
}

// Sorts the notes and gives each its seconds through the tempo map: each change holds from its tick to
// the next.
void PlaceNotesInTime(MidiSong& song, std::vector<TempoChange>& tempos, double secondsPerTickFixed) {
    // The tempo cursor below only moves forward, so the notes must be in tick order. The stable
    // sort keeps notes of one tick in file order.
    std::stable_sort(song.notes.begin(), song.notes.end(),
                     [](const MidiNote& a, const MidiNote& b) { return a.tick < b.tick; });
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    if (!tempos.empty() && tempos.front().tick == 0) song.bpm = 60e6 / tempos.front().microsPerQuarter;
    size_t next = 0;
    int64_t fromTick = 0;
    double fromSeconds = 0.0;
    uint32_t micros = DefaultTempo;
    for (MidiNote& note : song.notes) {
        // SMPTE ticks have a fixed length, so the tempo map does not apply.
        if (secondsPerTickFixed > 0) {
            note.seconds = static_cast<double>(note.tick) * secondsPerTickFixed;
            continue;
        }
        // Each stretch is added at the tempo that held during it, before `micros` takes the new
        // one. With 480 ticks a quarter, the default tempo and a change to 250000 at tick 960,
        // `fromSeconds` becomes 1.0, and a note at tick 1440 lands at 1.0 + 0.25 = 1.25 s.
        while (next < tempos.size() && tempos[next].tick <= note.tick) {
            fromSeconds +=
                static_cast<double>(tempos[next].tick - fromTick) * micros / 1e6 / song.ticksPerQuarter;
            fromTick = tempos[next].tick;
            micros = tempos[next].microsPerQuarter;
            next++;
        }
        note.seconds =
            fromSeconds + static_cast<double>(note.tick - fromTick) * micros / 1e6 / song.ticksPerQuarter;
    }
}

}  // namespace

// Reads all tracks before it works out any seconds, since a tempo in one track times the notes of
// the others. The first error ends the parse, and no partial song is returned.
Result<MidiSong> ParseMidi(std::span<const uint8_t> bytes) {
    Reader file{bytes};
    MidiSong song;
    auto header = ReadHeader(file, song);
    if (!header) return Error{header.ErrorText()};
    std::vector<TempoChange> tempos;
    TrackContext context{song, tempos};
    if (auto read = ReadTracks(file, header->trackCount, context); !read) return Error{read.ErrorText()};
    PlaceNotesInTime(song, tempos, header->secondsPerTickFixed);
    return song;
}

Result<MidiSong> ReadMidiFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Error{"\"" + path.string() + "\" is not a file"};
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return Error{"cannot read \"" + path.string() + "\": " + ec.message()};
    if (size > MaxFileBytes) return Error{"\"" + path.string() + "\" is larger than 64 MB"};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Fails if fewer bytes arrive than the size promised. An empty file gets past this and is
    // refused by ParseMidi for its missing header.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Error{"cannot read \"" + path.string() + "\""};
    auto song = ParseMidi(bytes);
    if (!song) return Error{"\"" + path.string() + "\": " + song.ErrorText()};
    return song;
}

// Writes a type 0 file: one track, with name, tempo and time signature at tick 0. Notes are placed
// by tick alone; their seconds are not used, and `bpm` is the only tempo written.
std::vector<uint8_t> EncodeMidi(const MidiSong& song) {
    struct Event {
        int64_t tick;
        int order;  // at one tick: note-offs before note-ons
        uint8_t status, a, b;
    };
    // Bit 15 of the division would mark SMPTE time, so the value must stay within 15 bits.
    const int ppq = std::clamp(song.ticksPerQuarter, 1, 0x7FFF);
    std::vector<MidiNote> notes = song.notes;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const MidiNote& a, const MidiNote& b) { return a.tick < b.tick; });
    std::vector<Event> events;
    events.reserve(notes.size() * 2);
    // A drum note's end means nothing to the drum; it comes a 32nd note later, or at the note's next hit.
    const int64_t length = std::max(1, ppq / 8);
    // At 480 ticks a quarter the length is 60: hits of one drum at ticks 0 and 30 give the first
    // an end at 30, not 60. Shortening `off` also ends the inner loop.
    for (size_t i = 0; i < notes.size(); ++i) {
        const MidiNote& n = notes[i];
        const uint8_t channel = n.channel & 0x0F;
        int64_t off = n.tick + length;
        for (size_t j = i + 1; j < notes.size() && notes[j].tick < off; ++j)
            if (notes[j].note == n.note && (notes[j].channel & 0x0F) == channel) off = notes[j].tick;
        // Velocity is at least 1, because a note-on with 0 would read back as a note-off.
        events.push_back({std::max<int64_t>(0, n.tick), 1, static_cast<uint8_t>(0x90 | channel),
                          static_cast<uint8_t>(n.note & 0x7F),
                          static_cast<uint8_t>(std::clamp<int>(n.velocity, 1, 127))});
        events.push_back({std::max<int64_t>(0, off), 0, static_cast<uint8_t>(0x80 | channel),
                          static_cast<uint8_t>(n.note & 0x7F), 0});
    }
    // When a hit ends at the tick of the next one, its note-off has to come first, or it would end
    // the new note.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return x.tick != y.tick ? x.tick < y.tick : x.order < y.order;
    });

    std::vector<uint8_t> track;
    if (!song.name.empty()) {
        track.insert(track.end(), {0x00, 0xFF, 0x03});
        const size_t nameLength = std::min<size_t>(song.name.size(), 1024);
        PutVlq(track, static_cast<uint32_t>(nameLength));
        track.insert(track.end(), song.name.begin(), song.name.begin() + static_cast<long>(nameLength));
    }
    const double bpm = song.bpm > 0 && std::isfinite(song.bpm) ? song.bpm : 120.0;
    // The tempo field is three bytes, hence the upper bound; the lower one keeps out the zero that
    // ReadMetaEvent refuses.
    const auto micros = static_cast<uint32_t>(std::clamp(std::llround(60e6 / bpm), 1LL, 0xFFFFFFLL));
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    PutBe(track, micros, 3);
    // Beats of a quarter note, 24 clocks a click, eight 32nds a quarter.
    track.insert(track.end(), {0x00, 0xFF, 0x58, 0x04,
                               static_cast<uint8_t>(std::clamp(song.beatsPerBar, 1, 255)), 0x02, 0x18, 0x08});
    int64_t last = 0;
    for (const Event& e : events) {
        // Times are stored as the distance from the event before, never negative here because the
        // events are sorted and their ticks start at 0.
        PutVlq(track, static_cast<uint32_t>(std::min<int64_t>(e.tick - last, 0x0FFFFFFF)));
        last = e.tick;
        track.insert(track.end(), {e.status, e.a, e.b});
    }
    // The end-of-track event keeps any silence after the last event; an `endTick` before that
    // event gives 0.
    PutVlq(track, static_cast<uint32_t>(std::clamp<int64_t>(song.endTick - last, 0, 0x0FFFFFFF)));
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    PutBe(out, static_cast<uint32_t>(ppq), 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The chunk's length precedes its data, which is why the track is built in a buffer of its own
    // first.
    PutBe(out, static_cast<uint32_t>(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

Result<void> WriteMidiFile(const std::filesystem::path& path, const MidiSong& song) {
    const std::vector<uint8_t> bytes = EncodeMidi(song);
    // The bytes go to a neighbouring file that is then renamed over the target, so a failed write
    // leaves an existing file at `path` as it was.
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        // The enclosing block closes the stream before the rename, which Windows may refuse for an
        // open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return Error{"cannot create \"" + temporary.string() + "\""};
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Pushes out what the stream still buffers, so that a full disk shows in the check below
        // and not unnoticed in the destructor.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return Error{"cannot write \"" + path.string() + "\""};
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Error{"cannot write \"" + path.string() + "\""};
    }
    return {};
}

}  // namespace engine
