// Timed routines: C++20 coroutines that suspend without blocking the frame and resume on the main thread,
// run by a RoutineScheduler.
#pragma once

#include <coroutine>
#include <exception>

namespace engine {

class RoutineTask;

// The return type of a timed routine:
//
//     Routine Blink(Image& image) {
//         for (;;) {
//             image.SetAlpha(0);
//             co_await WaitSeconds(0.5f);
//             image.SetAlpha(1);
//             co_await WaitSeconds(0.5f);
//         }
//     }
//
// Calling the function only makes the routine; nothing of its body runs until it is handed to
// RoutineScheduler::Start, or awaited by another routine (co_await Blink(image)), which then runs it to
// its end before going on, and sees an error escaping it raised at the co_await. A routine that is never
// started is destroyed with this object. Main thread only.
class [[nodiscard]] Routine {
public:
    class promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Transfers control to the routine that awaited this one, when there is one.
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() noexcept {}
    };

    class promise_type {
    public:
        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // The started routine this frame runs in; set when it is started or awaited.
        RoutineTask* task = nullptr;
        // The routine awaiting this one, or none for a started routine.
        Handle parent;
        std::exception_ptr error;
    };

    // Runs the awaited routine inside the awaiting one.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept;
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // True while this object holds a routine that has not been handed to a scheduler.
    explicit operator bool() const { return static_cast<bool>(handle); }

    ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{handle}; }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : handle(handle) {}
    Handle Release() noexcept;

    Handle handle;
};

}  // namespace engine
