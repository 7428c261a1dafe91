// Handing each kind of wait to the routine's task as the routine suspends.
#include "platform/time/Awaitables.h"

#include "platform/time/RoutineTask.h"

namespace engine {

void WaitSeconds::await_suspend(Routine::Handle routine) const {
    routine.promise().task->WaitForSeconds(seconds);
}

void NextFrame::await_suspend(Routine::Handle routine) const {
    routine.promise().task->WaitForNextFrame();
}

void WaitUntil::await_suspend(Routine::Handle routine) {
    waiting = routine;
    // The awaitable lives in the routine's frame until it resumes, so the task may call the condition
    // through it.
    routine.promise().task->WaitUntil([this] { return condition(); });
}

void WaitUntil::await_resume() {
    if (!waiting) return;
    if (std::exception_ptr error = waiting.promise().task->TakeWaitError()) std::rethrow_exception(error);
}

}  // namespace engine
