// Neutral input events: what a backend (a window, the headless event queue, an input script) turns its
// device events into. The event system derives pointer enter, exit, down and up from these.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// The keys the engine tells apart: those with a job in the menus and dialogs, then the letters and
// digits that play the drum pads.
// clang-format off
enum class Key {
    Unknown, Escape, Enter, Space, Left, Right, Up, Down, Back,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Backspace,  // typing a name: never a pad key
};
// clang-format on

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
        // A drum controller: a note struck (`value` the velocity 1..127; 0 is the note's end), or the
        // pressure on a held note (`value` 0..127: polyphonic aftertouch, a cymbal grabbed by the hand).
        MidiNote,
        MidiAftertouch,
    };

    Type type = Type::Wake;
    std::int64_t pointerId = 0;  // touches: the finger's id, unique while it is down
    int button = 0;              // mouse: 0 primary, 1 middle, 2 secondary
    float x = 0, y = 0;          // screen pixels, origin top left
    float wheelX = 0, wheelY = 0;
    Key key = Key::Unknown;
    // Touches: how hard the finger presses, 0..1, where the screen reports it; below 0 where it does not.
    float pressure = -1;
    // MIDI: the note number (0..127) and the velocity or pressure (0..127).
    int note = 0;
    int value = 0;
    // When the event was posted or read from the device; lets benchmarks measure dispatch delay.
    std::chrono::steady_clock::time_point time{};
};

}  // namespace engine
