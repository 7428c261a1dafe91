// Neutral input events: what a backend (a window, the headless event queue, an input script) turns its
// device events into. The event system derives pointer enter, exit, down and up from these.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

enum class Key { Unknown, Escape, Enter, Space, Left, Right, Up, Down, Back };

struct InputEvent {
    enum class Type {
        TouchDown,
        TouchMove,
        TouchUp,
        MouseDown,
        MouseMove,
        MouseUp,
        MouseWheel,
        KeyDown,
        KeyUp,
        Resize,  // the screen changed size; x and y hold the new width and height in pixels
        Quit,    // the window was closed or the system asked the app to end
        Wake,    // carries nothing: posted only to wake a waiting frame loop
    };

    Type type = Type::Wake;
    std::int64_t pointerId = 0;  // touches: the finger's id, unique while it is down
    int button = 0;              // mouse: 0 primary, 1 middle, 2 secondary
    float x = 0, y = 0;          // screen pixels, origin top left
    float wheelX = 0, wheelY = 0;
    Key key = Key::Unknown;
    // When the event was posted or read from the device; lets benchmarks measure dispatch delay.
    std::chrono::steady_clock::time_point time{};
};

}  // namespace engine
