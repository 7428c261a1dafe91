// The result of work done elsewhere (a worker thread, a callback), awaited by a timed routine: the work
// completes it from any thread, and the routine resumes on the main thread at the next tick.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/time/Routine.h"
#include "platform/time/RoutineTask.h"

namespace engine {

// A copyable handle to one result; every copy refers to the same one, so the work can keep a copy while
// a routine awaits another:
//
//     Completion<std::string> body;
//     std::thread([body] () mutable { body.Complete(Download()); }).detach();
//     std::string text = co_await body;
//
// The first Complete or Fail wins; later ones change nothing and return false. Complete, Fail and IsDone
// may be called from any thread; co_await only inside a Routine on the main thread. A failure is raised
// in the routine at the co_await. A routine stopped while it waits is simply never resumed: completing
// afterwards is harmless.
template <class T = void>
class Completion {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        // Set, with release ordering, only after value or error is written; they never change after.
        std::atomic<bool> ready{false};
        std::mutex mutex;  // Orders completions racing from several threads.
        bool settled = false;
        std::optional<Stored> value;
        std::exception_ptr error;
    };

public:
    Completion() : state(std::make_shared<State>()) {}

    bool Complete(Stored value) requires(!std::is_void_v<T>) {
        return Settle([&](State& s) { s.value.emplace(std::move(value)); });
    }

    bool Complete() requires std::is_void_v<T> {
        return Settle([](State& s) { s.value.emplace(); });
    }

    bool Fail(std::exception_ptr error) {
        return Settle([&](State& s) { s.error = std::move(error); });
    }

    bool IsDone() const { return state->ready.load(std::memory_order_acquire); }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state(std::move(state)) {}
        bool await_ready() const noexcept { return state->ready.load(std::memory_order_acquire); }
        void await_suspend(Routine::Handle routine) const {
            // The task keeps the result alive through its flag for as long as it waits on it.
            routine.promise().task->WaitForSignal(
                std::shared_ptr<const std::atomic<bool>>(state, &state->ready));
        }
        // Copyable results are copied, so that several routines may await one completion; a move-only
        // result is moved to the first routine that resumes.
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (std::is_void_v<T>)
                return;
            else if constexpr (std::is_copy_constructible_v<T>)
                return *state->value;
            else
                return std::move(*state->value);
        }

    private:
        std::shared_ptr<State> state;
    };

    Awaiter operator co_await() const { return Awaiter(state); }

private:
    template <class Write>
    bool Settle(Write write) {
        std::lock_guard lock(state->mutex);
        if (state->settled) return false;
        state->settled = true;
        write(*state);
        state->ready.store(true, std::memory_order_release);
        return true;
    }

    std::shared_ptr<State> state;
};

}  // namespace engine
