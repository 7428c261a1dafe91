// Handing control between a routine and the routine that awaits it.
#include "platform/time/Routine.h"

#include <utility>

#include "platform/time/RoutineTask.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    promise_type& promise = finished.promise();
    if (!promise.parent) return std::noop_coroutine();
    promise.task->SetCurrent(promise.parent);
    return promise.parent;
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    RoutineTask* task = parent.promise().task;
    child.promise().parent = parent;
    child.promise().task = task;
    task->SetCurrent(child);
    return child;
}

void Routine::ChildAwaiter::await_resume() {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

Routine::Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = std::exchange(other.handle, {});
    }
    return *this;
}

// An awaited routine's frame belongs to this object in the awaiting frame, so destroying a suspended
// routine destroys the routines it awaits first, innermost first.
Routine::~Routine() {
    if (handle) handle.destroy();
}

Routine::Handle Routine::Release() noexcept {
    return std::exchange(handle, {});
}

}  // namespace engine
