/*
 * Holds pressed keys back until the next frame begins and forgets the last frame's ended touches
 * then.
 */
#include "platform/input/InputState.h"

namespace engine {

void InputState::BeginFrame() {
    ended.clear();
    keysThisFrame = std::move(keysPending);
    keysPending.clear();
}

void InputState::TouchBegan(std::int64_t id) {
    // An id reused within the frame would otherwise count twice.
    ended.erase(id);
    touches.insert(id);
}

void InputState::TouchEnded(std::int64_t id) {
    if (touches.erase(id)) ended.insert(id);
}

void InputState::SetMouseButton(int button, bool held) {
    if (button >= 0 && button < 3) mouse[button] = held;
}

}  // namespace engine
