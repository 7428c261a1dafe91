// The scheduler's record of one started routine: its frames, its owner and what it waits for. The
// awaitables fill in the wait as the routine suspends; the scheduler reads it each frame.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/time/Routine.h"

namespace engine {

class RoutineScheduler;

class RoutineTask {
public:
    RoutineTask(RoutineScheduler& scheduler, Routine::Handle top, const void* owner, uint64_t id);
    RoutineTask(const RoutineTask&) = delete;
    RoutineTask& operator=(const RoutineTask&) = delete;

    // Called by the awaitables as the routine suspends, on the main thread.
    void WaitForNextFrame();
    void WaitForSeconds(float seconds);
    void WaitUntil(std::function<bool()> condition);
    // The flag may be set from any thread; the routine resumes at the first frame that sees it set.
    void WaitForSignal(std::shared_ptr<const std::atomic<bool>> ready);
    // An error raised while deciding whether to resume (a throwing condition), handed to the routine at
    // its co_await; empty when there was none.
    std::exception_ptr TakeWaitError() { return std::exchange(waitError, nullptr); }

    // The innermost frame of the routine, the one that resumes next.
    void SetCurrent(std::coroutine_handle<> frame) { current = frame; }

private:
    friend class RoutineScheduler;

    enum class Wait { None, NextFrame, Seconds, Until, Signal };

    // Whether the routine should resume in this frame's tick; counts the frame's time towards a wait
    // in seconds. A wait that began in this frame starts counting in the next.
    bool ShouldResume(uint64_t frame, float deltaSeconds);

    RoutineScheduler& scheduler;
    Routine::Handle top;
    std::coroutine_handle<> current;
    const void* owner;
    uint64_t id;

    Wait wait = Wait::None;
    uint64_t waitBegan = 0;
    double secondsLeft = 0;
    std::function<bool()> condition;
    std::shared_ptr<const std::atomic<bool>> signal;
    std::exception_ptr waitError;

    bool resuming = false;       // Its code is on the stack now; it must not be destroyed from inside.
    bool stopRequested = false;  // Stopped while resuming: destroyed as soon as it suspends.
    bool finished = false;       // Ended or stopped; its frames are gone.
};

}  // namespace engine
