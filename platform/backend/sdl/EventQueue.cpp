// A mutex-guarded deque with a condition variable, waited on with the frame's deadline.
#include "platform/backend/sdl/EventQueue.h"

namespace engine {

void EventQueue::Post(const InputEvent& event) {
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    ready.notify_one();
}

bool EventQueue::Wait(std::chrono::steady_clock::time_point deadline, InputEvent& event) {
    std::unique_lock lock(mutex);
    if (!ready.wait_until(lock, deadline, [this] { return !events.empty(); })) return false;
    event = events.front();
    events.pop_front();
    return true;
}

}  // namespace engine
