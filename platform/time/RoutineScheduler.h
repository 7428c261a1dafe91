// Runs timed routines on the main thread: starts them, resumes each once its wait is over as the frame
// loop ticks, and ends them with the component that owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/time/Routine.h"

namespace engine {

class RoutineTask;

// Refers to a started routine. A handle to a routine that has ended stays harmless: it is simply no
// longer running.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

// Main thread only: every operation, and every routine's code, runs on the thread that ticks the
// scheduler. Work on other threads reaches a routine only through a Completion.
//
// Frame accounting: a wait that begins during a frame (in a per-frame step, or in a routine resumed by
// that frame's tick) is first checked at the next frame's tick, which counts that frame's time.
// WaitSeconds(t) therefore resumes at the first tick at which the frame times given since the wait began
// add up to t; NextFrame() and WaitSeconds(0) resume at the next tick. A completion resumes its routine at
// the first tick after it completes.
//
// An error escaping a started routine ends that routine only; it is logged at error level as
// "Unhandled error in a timed routine: " followed by the error's message.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    // Destroys every routine still running (the destructors of their locals run).
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait, then from the ticks. The owner, when given, is what
    // the routine belongs to (a component): StopAll(owner) ends it. Starting an empty routine returns an
    // empty handle.
    RoutineHandle Start(Routine routine, const void* owner = nullptr);

    // Ends routines without resuming them again: their frames are destroyed and the destructors of their
    // locals run. A routine that stops itself (or whose owner is stopped from its own code) is destroyed
    // as soon as it next suspends. StopAll(nullptr) ends the routines started without an owner.
    void Stop(RoutineHandle routine);
    void StopAll(const void* owner);

    // Called by the frame loop once per frame, after the per-frame steps, with the frame's time.
    void Tick(float deltaSeconds);

    bool IsRunning(RoutineHandle routine) const;
    std::size_t RunningCount() const;
    // The routines still running that belong to the owner.
    std::size_t RunningCount(const void* owner) const;

    // The number of ticks so far: the frame now running.
    uint64_t Frame() const { return frame; }

private:
    void Resume(RoutineTask& task);
    void End(RoutineTask& task);
    void RemoveEnded();

    std::vector<std::unique_ptr<RoutineTask>> tasks;
    uint64_t nextId = 1;
    uint64_t frame = 0;
    // Above zero while a tick or a routine's code runs; ended tasks are removed only at zero, so that
    // nothing on the stack loses its task.
    int busy = 0;
};

}  // namespace engine
