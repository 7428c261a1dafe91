// Deciding, frame by frame, whether a suspended routine resumes.
#include "platform/time/RoutineTask.h"

#include "platform/time/RoutineScheduler.h"

namespace engine {
namespace {

// Frame times add up in floating point; a wait that falls short of its length by less than this counts
// as over, so that 0.1 + 0.1 + 0.1 seconds ends a wait of 0.3.
constexpr double timeTolerance = 1e-6;

}  // namespace

RoutineTask::RoutineTask(RoutineScheduler& scheduler, Routine::Handle top, const void* owner, uint64_t id)
    : scheduler(scheduler), top(top), current(top), owner(owner), id(id) {}

void RoutineTask::WaitForNextFrame() {
    wait = Wait::NextFrame;
    waitBegan = scheduler.Frame();
}

void RoutineTask::WaitForSeconds(float seconds) {
    wait = Wait::Seconds;
    waitBegan = scheduler.Frame();
    secondsLeft = seconds;
}

void RoutineTask::WaitUntil(std::function<bool()> until) {
    wait = Wait::Until;
    waitBegan = scheduler.Frame();
    condition = std::move(until);
}

void RoutineTask::WaitForSignal(std::shared_ptr<const std::atomic<bool>> ready) {
    wait = Wait::Signal;
    waitBegan = scheduler.Frame();
    signal = std::move(ready);
}

bool RoutineTask::ShouldResume(uint64_t frame, float deltaSeconds) {
    const bool laterFrame = waitBegan < frame;
    switch (wait) {
        case Wait::NextFrame:
            return laterFrame;
        case Wait::Seconds:
            if (!laterFrame) return false;
            secondsLeft -= deltaSeconds;
            return secondsLeft <= timeTolerance;
        case Wait::Until:
            if (!laterFrame) return false;
            try {
                return condition();
            } catch (...) {
                waitError = std::current_exception();
                return true;
            }
        case Wait::Signal:
            return signal->load(std::memory_order_acquire);
        case Wait::None:
            // Suspended by an awaitable that is not one of the engine's: it gets the next frame.
            return laterFrame;
    }
    return false;
}

}  // namespace engine
