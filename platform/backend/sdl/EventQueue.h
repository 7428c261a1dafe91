// The headless backend's input: a queue that any thread fills and the frame loop drains, waking the
// loop the moment an event arrives instead of polling for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/input/InputEvent.h"

namespace engine {

class EventQueue {
public:
    // Appends the event and wakes a waiting Wait. Any thread.
    void Post(const InputEvent& event);

    // Takes the oldest event, waiting for one until `deadline`; false when none came by then. An event
    // already queued is returned at once, even when the deadline has passed. One consumer thread.
    bool Wait(std::chrono::steady_clock::time_point deadline, InputEvent& event);

private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<InputEvent> events;  // guarded by mutex
};

}  // namespace engine
