// What both backends do to an event handed to PostEvent before queueing it.
#pragma once

#include <chrono>

#include "platform/input/InputEvent.h"

namespace engine {

// The event as it is queued: one posted without a time gets the moment it was posted, as a device's
// own events get the moment they were read. Any thread.
inline InputEvent StampedForPosting(const InputEvent& event) {
    InputEvent stamped = event;
    if (stamped.time == std::chrono::steady_clock::time_point{})
        stamped.time = std::chrono::steady_clock::now();
    return stamped;
}

}  // namespace engine
