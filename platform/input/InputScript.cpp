#include "platform/input/InputScript.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/base/LogQuote.h"

namespace engine {
namespace {

// The views point into `line`, so the text must outlive them. A carriage return counts as a blank,
// which lets files with Windows line ends parse the same way.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Blanks at the end of a line leave an empty last word, which is not kept.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be the number: from_chars stops at the first character it cannot use, so
// "12x" parses as 12 but ends early and is refused. A value too large for T fails through `ec`.
template <class T>
bool Number(std::string_view word, T& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

// "nan" and "inf" are numbers to from_chars, but they fail the range test, as a comparison with
// NaN is false.
bool Fraction(std::string_view word, float& out) {
    return Number(word, out) && out >= 0 && out <= 1;
}

// equal_range compares in both directions, event with frame and frame with event, so both
// overloads are needed.
struct ByFrame {
    bool operator()(const ScriptedEvent& e, long frame) const { return e.frame < frame; }
    bool operator()(long frame, const ScriptedEvent& e) const { return frame < e.frame; }
};

// Each event kind reads the words of its line after the frame (w[1] is the kind) into an event, and
// says what is wrong, or nothing.
using WordList = std::vector<std::string_view>;
using T = InputEvent::Type;

std::string ReadTouch(const WordList& w, T type, InputEvent& e) {
    if (w.size() != 5) return "expected FRAME " + std::string(w[1]) + " ID X Y";
    e.type = type;
    if (!Number(w[2], e.pointerId)) return "the touch id must be a whole number";
    if (!Fraction(w[3], e.x) || !Fraction(w[4], e.y)) return "X and Y must be from 0 to 1";
    return {};
}

std::string ReadMouse(const WordList& w, T type, InputEvent& e) {
    if (w.size() != 4) return "expected FRAME " + std::string(w[1]) + " X Y";
    e.type = type;
    if (!Fraction(w[2], e.x) || !Fraction(w[3], e.y)) return "X and Y must be from 0 to 1";
    return {};
}

std::string ReadKey(const WordList& w, T type, InputEvent& e) {
    if (w.size() != 3) return "expected FRAME " + std::string(w[1]) + " NAME";
    e.type = type;
    if (!ParseKeyName(w[2], e.key)) return "unknown key name";
    return {};
}

std::string ReadMidi(const WordList& w, T type, InputEvent& e) {
    const bool note = type == T::MidiNote;
    if (w.size() != 4)
        return note ? "expected FRAME midi-note NOTE VELOCITY" : "expected FRAME midi-aftertouch NOTE VALUE";
    e.type = type;
    if (!Number(w[2], e.note) || e.note < 0 || e.note > 127)
        return "the note must be a whole number from 0 to 127";
    if (!Number(w[3], e.value) || e.value < 0 || e.value > 127)
        return note ? "the velocity must be a whole number from 0 to 127"
                    : "the value must be a whole number from 0 to 127";
    return {};
}

std::string ReadResize(const WordList& w, T type, InputEvent& e) {
    if (w.size() != 4) return "expected FRAME resize WIDTH HEIGHT";
    e.type = type;
    int width = 0, height = 0;
    if (!Number(w[2], width) || !Number(w[3], height) || width < 1 || height < 1 || width > 16384 ||
        height > 16384)
        return "the width and height must be whole numbers of pixels from 1 to 16384";
    e.x = static_cast<float>(width);
    e.y = static_cast<float>(height);
    return {};
}

struct EventKind {
    std::string_view name;
    T type;
    std::string (*read)(const WordList&, T, InputEvent&);
};

const EventKind kEventKinds[] = {
    {"touch-down", T::TouchDown, ReadTouch}, {"touch-move", T::TouchMove, ReadTouch},
    {"touch-up", T::TouchUp, ReadTouch},     {"mouse-down", T::MouseDown, ReadMouse},
    {"mouse-move", T::MouseMove, ReadMouse}, {"mouse-up", T::MouseUp, ReadMouse},
    {"key-down", T::KeyDown, ReadKey},       {"key-up", T::KeyUp, ReadKey},
    {"midi-note", T::MidiNote, ReadMidi},    {"midi-aftertouch", T::MidiAftertouch, ReadMidi},
    {"resize", T::Resize, ReadResize},
};

// One line of a script, split into words: FRAME KIND and the kind's values.
std::string ReadLine(const WordList& w, ScriptedEvent& e) {
    if (!Number(w[0], e.frame) || e.frame < 0) return "the frame must be a whole number from 0";
    if (w.size() < 2) return "an event kind is missing";
    for (const EventKind& kind : kEventKinds)
        if (w[1] == kind.name) return kind.read(w, kind.type, e.event);
    return "unknown event kind";
}

}  // namespace

bool ParseKeyName(std::string_view name, Key& key) {
    // A game controller's D-pad and A and B buttons arrive as the same keys as the arrows, Enter and
    // Escape; the script names them too, so that controller input can be written as it happens.
    static const std::pair<const char*, Key> names[] = {
        {"Escape", Key::Escape},   {"Back", Key::Escape},    {"Enter", Key::Enter},
        {"Space", Key::Space},     {"Left", Key::Left},      {"Right", Key::Right},
        {"Up", Key::Up},           {"Down", Key::Down},      {"DpadLeft", Key::Left},
        {"DpadRight", Key::Right}, {"DpadUp", Key::Up},      {"DpadDown", Key::Down},
        {"ButtonA", Key::Enter},   {"ButtonB", Key::Escape}, {"Backspace", Key::Backspace}};
    for (auto& [n, k] : names) {
        if (name == n) {
            key = k;
            return true;
        }
    }
    // The pad keys: one capital letter or one digit.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        key = static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        key = static_cast<Key>(static_cast<int>(Key::Digit0) + (name[0] - '0'));
        return true;
    }
    return false;
}

std::string_view KeyName(Key key) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::string_view digits = "0123456789";
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return letters.substr(static_cast<size_t>(k - static_cast<int>(Key::A)), 1);
    if (k >= static_cast<int>(Key::Digit0) && k <= static_cast<int>(Key::Digit9))
        return digits.substr(static_cast<size_t>(k - static_cast<int>(Key::Digit0)), 1);
    switch (key) {
        case Key::Escape:
            return "Escape";
        case Key::Back:
            return "Back";
        case Key::Enter:
            return "Enter";
        case Key::Space:
            return "Space";
        case Key::Left:
            return "Left";
        case Key::Right:
            return "Right";
        case Key::Up:
            return "Up";
        case Key::Down:
            return "Down";
        case Key::Backspace:
            return "Backspace";
        default:
            return "";
    }
}

Result<InputScript> InputScript::Parse(std::string_view text) {
    InputScript script;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        auto w = Words(line);
        if (!w.empty() && w[0][0] != '#') {
            ScriptedEvent e;
            std::string why = ReadLine(w, e);
            // The line is quoted cut and escaped: a script's bytes must not forge or flood the log.
            if (!why.empty())
                return Error{"input script line " + std::to_string(lineNumber) + ": " + why + ": \"" +
                             QuoteForLog(line, 200) + "\""};
            script.events.push_back(e);
        }
        if (end == text.size()) break;
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return script;
}

Result<InputScript> InputScript::Load(const std::filesystem::path& file) {
    // A folder would read as an empty script, a pipe or a device would block or never end.
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error) return Error{file.string() + ": cannot be read: " + error.message()};
    if (std::filesystem::is_directory(status))
        return Error{file.string() + ": is a folder, not an input script"};
    if (!std::filesystem::is_regular_file(status))
        return Error{file.string() + ": is not a regular file (a pipe or a device?), not an input script"};
    // Asked only once the path is known to be a regular file, as other kinds have no dependable
    // size.
    const auto size = std::filesystem::file_size(file, error);
    if (error) return Error{file.string() + ": cannot be read: " + error.message()};
    if (size > maxFileBytes)
        return Error{file.string() + ": is " + std::to_string(size) + " bytes, over the limit of " +
                     std::to_string(maxFileBytes) + " for an input script"};
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot be read"};
    std::stringstream text;
    text << in.rdbuf();
    // Only a real read error counts. An empty file sets the fail bit on `text`, not on `in`, and
    // gives a script without events.
    if (in.bad()) return Error{file.string() + ": cannot be read"};
    auto parsed = Parse(text.str());
    // Puts the path before the parser's own message, which already names the line.
    if (!parsed) return Error{file.string() + ": " + parsed.ErrorText()};
    return parsed;
}

// A frame without events gives an empty list. A touch at 0.50 0.60 on a 1000 by 500 screen comes
// out at pixel 500, 300.
std::vector<InputEvent> InputScript::EventsFor(long frame, Size screen) const {
    std::vector<InputEvent> out;
    // Events are ordered by frame: a frame's events are found by search, not by reading the whole script.
    auto [first, last] = std::equal_range(events.begin(), events.end(), frame, ByFrame{});
    for (auto it = first; it != last; ++it) {
        // Works on a copy, so the script keeps its fractions and can be asked again with another
        // screen size.
        InputEvent ev = it->event;
        using T = InputEvent::Type;
        const bool positioned = ev.type == T::TouchDown || ev.type == T::TouchMove || ev.type == T::TouchUp ||
                                ev.type == T::MouseDown || ev.type == T::MouseMove || ev.type == T::MouseUp;
        if (positioned) {
            ev.x *= static_cast<float>(screen.w);
            ev.y *= static_cast<float>(screen.h);
        }
        out.push_back(ev);
    }
    return out;
}

}  // namespace engine
