// The input facts components ask about while they run: how many touches the current frame reports,
// whether a mouse button is held, and which keys went down for this frame.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/input/InputEvent.h"

namespace engine {

class InputState {
public:
    // Touches down now, plus touches that ended since the frame began: a touch that ends is still
    // counted while its up and exit events are delivered.
    int TouchCount() const { return static_cast<int>(touches.size() + ended.size()); }
    bool MouseButtonHeld(int button) const { return button >= 0 && button < 3 && mouse[button]; }
    // True for the whole frame after the key went down (between the previous frame and this one).
    bool KeyWentDown(Key key) const { return keysThisFrame.count(key) > 0; }

    // The frame loop calls this before each frame's steps.
    void BeginFrame();

    // The event system records what happened as it dispatches each event.
    void TouchBegan(std::int64_t id);
    void TouchEnded(std::int64_t id);
    void SetMouseButton(int button, bool held);
    void KeyPressed(Key key) { keysPending.insert(key); }

    // How hard the touch being dispatched presses, 0..1, or below 0 where the screen does not say (and
    // for every other event). The engine sets it around each event it dispatches.
    float EventPressure() const { return eventPressure; }
    void SetEventPressure(float pressure) { eventPressure = pressure; }

private:
    std::set<std::int64_t> touches;
    std::set<std::int64_t> ended;
    bool mouse[3] = {false, false, false};
    std::set<Key> keysPending;
    std::set<Key> keysThisFrame;
    float eventPressure = -1;
};

}  // namespace engine
