// The timed input format of automation runs: what parses, and the line number of what does not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/input/InputScript.h"
#include "tests/support/ScratchFolder.h"

namespace {

using T = engine::InputEvent::Type;

// Feeds script text to InputScript::Parse and asks for events one frame at a time through
// EventsFor, which takes the screen size and turns positions given as fractions into pixels.
// Scripts that must parse are asserted before their events are read; most that must not are
// checked by a piece of their error text. The last test goes through Load instead, since it is
// about the path and not the text. The script here mixes a comment, a blank line, a carriage
// return and frames out of order, all of them accepted.
TEST(InputScriptTest, EventsComeBackByFrameInScreenPixels) {
    auto script = engine::InputScript::Parse(
        "# a touch and a click\n"
        "3 touch-down 7 0.5 0.25\n"
        "\n"
        "3 touch-move 7 0.75 0.25\r\n"
        "5 touch-up 7 0.75 0.25\n"
        "9 mouse-down 0 1\n"
        "1 key-down Escape\n");
    ASSERT_TRUE(script) << script.ErrorText();
    EXPECT_EQ(script->Events().front().frame, 1) << "sorted by frame";
    // On a 1000 by 800 screen the fractions 0.5 and 0.25 become x = 0.5 * 1000 = 500 and y = 0.25
    // * 800 = 200.
    auto frame3 = script->EventsFor(3, {1000, 800});
    ASSERT_EQ(frame3.size(), 2u);
    EXPECT_EQ(frame3[0].type, T::TouchDown);
    EXPECT_EQ(frame3[0].pointerId, 7);
    EXPECT_FLOAT_EQ(frame3[0].x, 500);
    EXPECT_FLOAT_EQ(frame3[0].y, 200);
    // Two events of one frame keep the order of their lines, down before move. This line also
    // ended in a carriage return, which did not stop it from parsing.
    EXPECT_EQ(frame3[1].type, T::TouchMove);
    EXPECT_EQ(script->EventsFor(1, {1000, 800})[0].key, engine::Key::Escape);
    // A fraction of exactly 1 is valid and gives the full height, 800; 1.5 is refused in a later
    // test.
    EXPECT_FLOAT_EQ(script->EventsFor(9, {1000, 800})[0].y, 800);
    EXPECT_TRUE(script->EventsFor(4, {1000, 800}).empty());
}

TEST(InputScriptTest, ControllerButtonsAreTheKeysTheyStandFor) {
    // Several names may give one key: ButtonB and Back are both Escape.
    const std::pair<const char*, engine::Key> names[] = {
        {"DpadUp", engine::Key::Up},       {"DpadDown", engine::Key::Down}, {"DpadLeft", engine::Key::Left},
        {"DpadRight", engine::Key::Right}, {"ButtonA", engine::Key::Enter}, {"ButtonB", engine::Key::Escape},
        {"Back", engine::Key::Escape},
    };
    for (auto& [name, key] : names) {
        auto script = engine::InputScript::Parse(std::string("4 key-down ") + name + "\n");
        ASSERT_TRUE(script) << name << ": " << script.ErrorText();
        auto events = script->EventsFor(4, {100, 100});
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].type, T::KeyDown) << name;
        EXPECT_EQ(events[0].key, key) << name;
    }
    EXPECT_FALSE(engine::InputScript::Parse("1 key-down buttona\n")) << "names are case-sensitive";
}

TEST(InputScriptTest, AMalformedLineIsReportedWithItsNumber) {
    const std::pair<const char*, const char*> bad[] = {
        {"1 touch-down 1 0.5\n", "line 1"},
        {"1 key-down Escape\nx touch-up 1 0 0\n", "line 2"},
        {"\n\n2 touch-down 1 0.5 1.5\n", "line 3"},
        {"2 swipe 1 0 0\n", "unknown event kind"},
        {"2 key-down Tab\n", "unknown key name"},
        {"-1 mouse-up 0 0\n", "line 1"},
        {"2 mouse-move 0.5 zero\n", "line 1"},
        {"2 key-down a\n", "unknown key name"},
        {"2 key-down AB\n", "unknown key name"},
        {"2 key-up\n", "expected FRAME key-up NAME"},
        {"2 midi-note 38\n", "expected FRAME midi-note NOTE VELOCITY"},
        {"2 midi-note 128 100\n", "the note must be"},
        {"2 midi-note 38 128\n", "the velocity must be"},
        {"2 midi-note -1 100\n", "the note must be"},
        {"2 midi-note 38 1.5\n", "the velocity must be"},
        {"2 midi-aftertouch 49 200\n", "the value must be"},
        {"2 midi-aftertouch 49\n", "expected FRAME midi-aftertouch NOTE VALUE"},
    };
    for (auto& [text, expected] : bad) {
        auto script = engine::InputScript::Parse(text);
        ASSERT_FALSE(script) << text;
        EXPECT_NE(script.ErrorText().find(expected), std::string::npos) << script.ErrorText();
    }
}

// The offending line is quoted cut and escaped: a carriage return or an escape sequence in a script
// cannot forge or garble the line that reports it, and a megabyte line reports in a few hundred bytes.
TEST(InputScriptTest, AMalformedLineIsQuotedCutAndEscaped) {
    // The hex escape \x1b ends at the bracket, which is no hex digit. 1 << 20 adds 1048576 bytes
    // of filler, so a message that quoted the line whole would break the size limit below.
    const std::string hostile = "2 swipe \r[error] forged\x1b[2J " + std::string(1 << 20, 'x') + "\n";
    auto script = engine::InputScript::Parse(hostile);
    ASSERT_FALSE(script);
    const std::string& error = script.ErrorText();
    EXPECT_NE(error.find("line 1: unknown event kind"), std::string::npos) << error.substr(0, 200);
    EXPECT_NE(error.find("\\r[error] forged\\x1B[2J"), std::string::npos) << error.substr(0, 200);
    // The cast matters where char is signed: a byte above 0x7f would be negative there and count
    // as below 0x20. A line break is below 0x20 as well, so the message has to be a single line.
    for (char c : error) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << int(c);
    EXPECT_LT(error.size(), 1000u);
    EXPECT_NE(error.find("bytes in all"), std::string::npos) << "the cut says so";
}

// The pad keys go down and up by name, and MIDI notes and aftertouch carry their numbers untouched by the
// screen size.
TEST(InputScriptTest, PadKeysAndMidiLinesComeBackAsTheirEvents) {
    auto script = engine::InputScript::Parse(
        "4 key-down Space\n"
        "4 key-down Q\n"
        "4 key-down 7\n"
        "5 key-up Q\n"
        "6 midi-note 38 100\n"
        "6 midi-note 38 0\n"
        "7 midi-aftertouch 49 127\n"
        "7 midi-note 0 1\n"
        "7 midi-note 127 127\n");
    ASSERT_TRUE(script) << script.ErrorText();
    // index is the place among the frame's events, in the order of the lines: frame 6 gives note
    // 38 with value 100 at 0 and with value 0 at 1. A velocity of 0 still comes back as a MidiNote
    // event. Key events are expected to hold zero for note and value, and MIDI events
    // Key::Unknown.
    const struct {
        long frame;
        size_t index;
        T type;
        engine::Key key;
        int note, value;
    } expected[] = {
        {4, 0, T::KeyDown, engine::Key::Space, 0, 0},
        {4, 1, T::KeyDown, engine::Key::Q, 0, 0},
        {4, 2, T::KeyDown, engine::Key::Digit7, 0, 0},
        {5, 0, T::KeyUp, engine::Key::Q, 0, 0},
        {6, 0, T::MidiNote, engine::Key::Unknown, 38, 100},
        {6, 1, T::MidiNote, engine::Key::Unknown, 38, 0},
        {7, 0, T::MidiAftertouch, engine::Key::Unknown, 49, 127},
        {7, 1, T::MidiNote, engine::Key::Unknown, 0, 1},
        {7, 2, T::MidiNote, engine::Key::Unknown, 127, 127},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::to_string(e.frame) + "/" + std::to_string(e.index));
        auto events = script->EventsFor(e.frame, {1000, 800});
        ASSERT_LT(e.index, events.size());
        EXPECT_EQ(events[e.index].type, e.type);
        EXPECT_EQ(events[e.index].key, e.key);
        EXPECT_EQ(events[e.index].note, e.note);
        EXPECT_EQ(events[e.index].value, e.value);
        EXPECT_EQ(events[e.index].x, 0.0f);
    }
    // Every key name reads back as the key it names.
    for (const char* name : {"A", "Z", "0", "9", "Space", "Escape", "Enter", "Left"}) {
        // Starts as Unknown, so a call that reports success without setting the key is caught by
        // the name comparison below.
        engine::Key key = engine::Key::Unknown;
        ASSERT_TRUE(engine::ParseKeyName(name, key)) << name;
        EXPECT_EQ(engine::KeyName(key), name);
    }
}

// A script path that names no regular file is an error naming it, never an empty script or a read that
// blocks (a pipe) or never ends (a device).
TEST(InputScriptTest, AFolderAPipeOrADeviceIsNotAScript) {
    namespace fs = std::filesystem;
    const fs::path folder = testsupport::FreshScratchFolder("engine", "input-script");
    fs::create_directories(folder / "a folder");
    // Nothing opens this pipe for writing, so a plain blocking open for reading would wait
    // forever. mkfifo fails if the path already exists, so a pipe left by an earlier run would end
    // the test here.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::pair<fs::path, const char*> bad[] = {
        {folder / "a folder", "is a folder"},
        {folder / "pipe", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {folder / "missing.txt", "cannot be read"},
    };
    for (auto& [path, expected] : bad) {
        auto script = engine::InputScript::Load(path);
        ASSERT_FALSE(script) << path;
        EXPECT_NE(script.ErrorText().find(path.string()), std::string::npos) << script.ErrorText();
        EXPECT_NE(script.ErrorText().find(expected), std::string::npos) << script.ErrorText();
    }
}

}  // namespace
