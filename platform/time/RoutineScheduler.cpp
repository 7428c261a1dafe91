// Starting, resuming and ending timed routines.
#include "platform/time/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/base/Log.h"
#include "platform/time/RoutineTask.h"

namespace engine {
namespace {

// Runs coroutines from one suspension to the next. Start and Tick both go through Resume, which
// runs the innermost frame and then ends the task if its top frame is done or a stop was requested
// meanwhile. End destroys the frames but leaves the record in the list; RemoveEnded erases such
// records once nothing is running, so indexes and references held further up the stack stay valid.
void LogUnhandled(const std::exception_ptr& error) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "an error that is not a standard exception";
    }
    LogError("Unhandled error in a timed routine: " + message);
}

}  // namespace

RoutineScheduler::~RoutineScheduler() {
    ++busy;
    // Raising busy keeps the list from shrinking under this loop, and the size is read again each
    // time so that routines started by a local's destructor are ended too.
    for (std::size_t i = 0; i < tasks.size(); ++i) End(*tasks[i]);
    --busy;
    tasks.clear();
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
    if (!routine) return {};
    Routine::Handle top = routine.Release();
    const uint64_t id = nextId++;
    tasks.push_back(std::make_unique<RoutineTask>(*this, top, owner, id));
    RoutineTask& task = *tasks.back();
    // Set before the first resume, because awaitables find their task through the promise.
    top.promise().task = &task;
    Resume(task);
    RemoveEnded();
    // The routine may already have ended by now; its handle is then simply not running.
    return RoutineHandle{id};
}

void RoutineScheduler::Stop(RoutineHandle routine) {
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i]->id == routine.id) End(*tasks[i]);
    RemoveEnded();
}

void RoutineScheduler::StopAll(const void* owner) {
    // Destroying a frame may start or stop routines from a destructor, so the list is walked by index.
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i]->owner == owner) End(*tasks[i]);
    RemoveEnded();
}

void RoutineScheduler::Tick(float deltaSeconds) {
    // Written as a negated test so that NaN becomes zero as well as negatives; a NaN subtracted
    // from a wait in seconds would keep it from ever ending.
    if (!(deltaSeconds > 0)) deltaSeconds = 0;
    ++busy;
    // Routines started during this tick have already run up to their first wait, which began in this
    // frame, so only those present at the start are looked at.
    const std::size_t count = tasks.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The reference is to the heap object, so it survives the vector growing when a resumed
        // routine starts another.
        RoutineTask& task = *tasks[i];
        if (task.finished || task.resuming) continue;
        if (task.ShouldResume(frame, deltaSeconds)) Resume(task);
    }
    --busy;
    // Advanced after the loop: a wait in seconds begun in tick 5 is stamped 5 and starts counting
    // in tick 6, while one begun between those ticks is stamped 6 and starts in tick 7.
    ++frame;
    RemoveEnded();
}

bool RoutineScheduler::IsRunning(RoutineHandle routine) const {
    return std::any_of(tasks.begin(), tasks.end(),
                       [&](const auto& task) { return task->id == routine.id && !task->finished; });
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(tasks.begin(), tasks.end(), [](const auto& task) { return !task->finished; }));
}

std::size_t RoutineScheduler::RunningCount(const void* owner) const {
    return static_cast<std::size_t>(std::count_if(tasks.begin(), tasks.end(), [owner](const auto& task) {
        return task->owner == owner && !task->finished;
    }));
}

void RoutineScheduler::Resume(RoutineTask& task) {
    // The old wait is cleared before the code runs, since the awaitable sets the new one while
    // suspending; clearing afterwards would erase it.
    task.wait = RoutineTask::Wait::None;
    task.waitBegan = frame;
    task.condition = nullptr;
    task.signal.reset();
    task.resuming = true;
    ++busy;
    task.current.resume();
    --busy;
    task.resuming = false;
    if (task.top.done()) {
        // The error lives in the frame's promise, so it is logged before End destroys the frame.
        if (task.top.promise().error) LogUnhandled(task.top.promise().error);
        End(task);
    } else if (task.stopRequested) {
        End(task);
    }
}

void RoutineScheduler::End(RoutineTask& task) {
    if (task.finished) return;
    // A coroutine must be suspended to be destroyed, so a stop from its own code only leaves a
    // request, which Resume carries out.
    if (task.resuming) {
        task.stopRequested = true;
        return;
    }
    task.finished = true;
    task.condition = nullptr;
    task.signal.reset();
    // Marked first: the destructors of the routine's locals may call back into the scheduler.
    Routine::Handle top = std::exchange(task.top, {});
    ++busy;
    top.destroy();
    --busy;
}

void RoutineScheduler::RemoveEnded() {
    if (busy > 0) return;
    std::erase_if(tasks, [](const auto& task) { return task->finished; });
}

}  // namespace engine
