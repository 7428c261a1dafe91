// What a timed routine can wait for, frame by frame: a number of seconds of frame time, the next frame,
// or a condition. Each is used as co_await WaitSeconds(0.2f) inside a Routine, on the main thread.
#pragma once

#include <functional>

#include "platform/time/Routine.h"

namespace engine {

// Resumes once the frame times given to the scheduler's ticks since the wait began add up to the seconds;
// zero or less waits for the next frame.
class WaitSeconds {
public:
    explicit WaitSeconds(float seconds) : seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}

private:
    float seconds;
};

// Resumes at the next frame's tick.
class NextFrame {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

// Goes on at once when the condition holds already; otherwise asks it again at each later frame's tick
// and resumes at the first that finds it true. An error the condition raises is raised at the co_await.
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> condition) : condition(std::move(condition)) {}
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle routine);
    void await_resume();

private:
    std::function<bool()> condition;
    Routine::Handle waiting;
};

}  // namespace engine
