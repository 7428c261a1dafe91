// Timed input for automation: one event a line, "FRAME kind ARGS", with positions from 0 to 1 across
// the screen. Lines may be blank or start with "#".
//
//   12 touch-down 1 0.50 0.60      12 touch-move 1 0.55 0.60      14 touch-up 1 0.55 0.60
//   20 mouse-down 0.3 0.4          21 mouse-move 0.4 0.4          22 mouse-up 0.4 0.4
//   30 key-down Escape             31 key-down DpadDown            32 key-down ButtonA
//   40 key-down Space              41 key-up Space
//   50 midi-note 38 100            51 midi-note 38 0               52 midi-aftertouch 49 127
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/input/InputEvent.h"

namespace engine {

struct ScriptedEvent {
    long frame = 0;
    InputEvent event;  // x and y as fractions of the screen until Resolve
};

class InputScript {
public:
    // A script file over this size is refused rather than read.
    static constexpr std::uintmax_t maxFileBytes = 64u * 1024 * 1024;

    // Parses the text; a malformed line fails with its line number.
    static Result<InputScript> Parse(std::string_view text);
    // Reads a regular file; a folder, a pipe, a device or a file over maxFileBytes fails with its path.
    static Result<InputScript> Load(const std::filesystem::path& file);

    // The events due at `frame`, with positions turned into pixels of `screen`.
    std::vector<InputEvent> EventsFor(long frame, Size screen) const;
    const std::vector<ScriptedEvent>& Events() const { return events; }
    long LastFrame() const { return events.empty() ? -1 : events.back().frame; }

private:
    std::vector<ScriptedEvent> events;  // ordered by frame, then by line
};

bool ParseKeyName(std::string_view name, Key& key);
// The name the script and the documentation give a key ("Escape", "Space", "A", "7"); "" for Unknown.
std::string_view KeyName(Key key);

}  // namespace engine
