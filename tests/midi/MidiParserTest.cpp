// The MIDI byte stream as devices really send it, and as broken devices do: what the parser makes of
// running status, SysEx of any length, real-time bytes inside messages, note-ons with velocity 0, stray
// data and messages cut short or split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/midi/MidiPortReader.h"
#include "platform/input/MidiParser.h"

namespace {

using engine::MidiMessage;
using Kind = MidiMessage::Kind;

// Feeds hand-written MIDI bytes to the parser and compares what comes out with expected text, then
// sends a short stream through a port reader and checks the events it posts. Parse collects the
// messages and Describe turns them into one string, so a whole sequence is checked with a single
// comparison and a missing, extra or reordered message shows up in the failure text.
std::string Describe(const std::vector<MidiMessage>& messages) {
    std::string out;
    for (const auto& m : messages) {
        out += m.kind == Kind::NoteOn ? "on" : m.kind == Kind::NoteOff ? "off" : "pressure";
        out += " " + std::to_string(m.channel) + "/" + std::to_string(m.note) + "/" +
               std::to_string(m.value) + "; ";
    }
    return out;
}

// Each inner vector stands for one read. One parser serves all reads of a call, so running status
// and half-received messages carry over between them; a new one per call keeps the cases
// independent.
std::vector<MidiMessage> Parse(const std::vector<std::vector<std::uint8_t>>& reads) {
    engine::MidiParser parser;
    std::vector<MidiMessage> out;
    for (const auto& bytes : reads)
        parser.Feed(bytes.data(), bytes.size(), [&](const MidiMessage& m) { out.push_back(m); });
    return out;
}

TEST(MidiParserTest, ReadsWhatDrumsAnswerToAndStepsOverTheRest) {
    std::vector<std::uint8_t> bigSysEx = {0xF0, 0x41};
    bigSysEx.insert(bigSysEx.end(), 1 << 20, 0x10);  // a megabyte of data bytes that are no notes
    bigSysEx.push_back(0xF7);
    // The note follows the end byte in the same read, so the parser has to resume exactly after
    // the SysEx.
    bigSysEx.insert(bigSysEx.end(), {0x99, 42, 90});
    // The low four bits of a status byte are the channel, counted from 0: 0x99, 38, 100 reads "on
    // 9/38/100; ". Data bytes after a complete message reuse its status, so 42, 80 is then another
    // note-on, while 38, 0 turns into a note-off. Program change takes a single data byte, so
    // 0xC9, 5, 6, 7 is three of them and yields no text.
    const struct {
        const char* name;
        std::vector<std::vector<std::uint8_t>> reads;
        std::string expected;
    } cases[] = {
        {"a note-on", {{0x99, 38, 100}}, "on 9/38/100; "},
        {"any channel", {{0x90, 36, 1}, {0x9F, 127, 127}}, "on 0/36/1; on 15/127/127; "},
        {"velocity 0 is a note-off", {{0x99, 38, 0}}, "off 9/38/0; "},
        {"a note-off", {{0x89, 38, 64}}, "off 9/38/64; "},
        {"running status", {{0x99, 38, 100, 42, 80, 38, 0}}, "on 9/38/100; on 9/42/80; off 9/38/0; "},
        {"running status across reads", {{0x99, 38}, {100, 42}, {80}}, "on 9/38/100; on 9/42/80; "},
        {"polyphonic aftertouch", {{0xA9, 49, 127, 49, 0}}, "pressure 9/49/127; pressure 9/49/0; "},
        {"real-time bytes inside a message",
         {{0x99, 0xF8, 38, 0xFE, 100, 0xFA, 40, 0xFF, 90}},
         "on 9/38/100; on 9/40/90; "},
        {"SysEx of any length, then a note", {bigSysEx}, "on 9/42/90; "},
        {"a SysEx cut off by a status byte", {{0xF0, 1, 2, 3, 0x99, 38, 100}}, "on 9/38/100; "},
        {"SysEx ends running status", {{0x99, 38, 100, 0xF0, 1, 0xF7, 38, 100}}, "on 9/38/100; "},
        {"system common ends running status", {{0x99, 38, 100, 0xF2, 1, 2, 38, 100}}, "on 9/38/100; "},
        {"stray data bytes before any status", {{38, 100, 42, 0x99, 38, 100}}, "on 9/38/100; "},
        {"a message cut short by a new status", {{0x99, 38, 0xA9, 49, 127}}, "pressure 9/49/127; "},
        {"other channel messages pass by",
         {{0xB9, 4, 100, 0xC9, 5, 0xD9, 70, 0xE9, 0, 64, 0x99, 46, 30}},
         "on 9/46/30; "},
        {"program change's running status keeps its own length", {{0xC9, 5, 6, 7}}, ""},
        {"nothing", {{}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(Parse(c.reads)), c.expected) << c.name;
}

// A port's reader posts each strike and grab with its arrival time, and nothing for note ends.
TEST(MidiParserTest, APortReaderPostsStrikesAndGrabsStampedWithTheirArrival) {
    // Declared before the reader, whose callback holds a reference to it.
    std::vector<engine::InputEvent> posted;
    engine::MidiPortReader reader([&](const engine::InputEvent& e) { posted.push_back(e); });
    const auto arrived = std::chrono::steady_clock::now();
    // Four messages: a strike, its end as velocity 0 in running status, a plain note-off, and
    // aftertouch at 127. Only the first and last become events.
    const std::uint8_t bytes[] = {0x99, 38, 100, 38, 0, 0x89, 36, 64, 0xA9, 49, 127};
    reader.Receive(bytes, sizeof bytes, arrived);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].type, engine::InputEvent::Type::MidiNote);
    EXPECT_EQ(posted[0].note, 38);
    EXPECT_EQ(posted[0].value, 100);
    // Exact equality holds only if the reader passes on the time it was given instead of reading
    // the clock itself.
    EXPECT_EQ(posted[0].time, arrived);
    EXPECT_EQ(posted[1].type, engine::InputEvent::Type::MidiAftertouch);
    EXPECT_EQ(posted[1].note, 49);
    EXPECT_EQ(posted[1].value, 127);
    // The counter follows posted events, not parsed messages: 2 of the 4.
    EXPECT_EQ(reader.Posted(), 2u);
}

}  // namespace
