// Timed routines: waits resume on the right frame, completions from other threads resume on the main
// thread, stopped routines are destroyed and never resumed, nested routines, and errors that escape.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/time/Awaitables.h"
#include "platform/time/Completion.h"
#include "platform/time/RoutineScheduler.h"

namespace engine {
namespace {

// Stands for the frame loop: frame n is the n-th tick, counted from 0. Routines started before the first
// tick are started during frame 0, as a component's first-frame step would. Tests declare what routines
// write into before the loop, since routines still running when it goes are destroyed with it.
struct FrameLoop {
    RoutineScheduler scheduler;
    void Tick(float step) { scheduler.Tick(step); }
    // Reads 0 before the first tick as well as during it. An int lets tests compare frames with
    // int lists and negate them as markers.
    int Frame() const { return static_cast<int>(scheduler.Frame()); }
};

// Notes in a list when it is destroyed, so tests see that a frame's locals went and in which order.
class Guard {
public:
    // Only a reference to the list is kept, so the list must outlive the routine whose frame holds
    // the guard.
    Guard(std::vector<std::string>& events, std::string name) : events(events), name(std::move(name)) {}
    ~Guard() { events.push_back(name + " destroyed"); }

private:
    std::vector<std::string>& events;
    std::string name;
};

// The references live on in the coroutine frame across every wait, so the caller must keep the
// loop and the list alive. Each wait begins in the frame where the one before it ended.
Routine WaitThenNote(FrameLoop& loop, float seconds, int repeats, std::vector<int>& resumedAt) {
    for (int i = 0; i < repeats; ++i) {
        co_await WaitSeconds(seconds);
        resumedAt.push_back(loop.Frame());
    }
}

// One expected frame per repeat, in rising order and never empty: the test takes its tick count
// from the last one.
struct SecondsCase {
    float seconds;
    float step;
    int repeats;
    std::vector<int> expectedFrames;
};

TEST(RoutineSchedulerTest, WaitSecondsResumesOnTheRightFrameWithAFixedStep) {
    // A wait of 0.25 s at step 0.1 begins in frame 0, whose time does not count; frames 1 to 3
    // bring 0.1, 0.2 and 0.3, so it resumes at 3. The 1/60 case needs sixty rounded steps to make
    // up a full second, not sixty-one. Zero and negative waits still take one frame. With a step
    // of 0.5, two waits of 0.1 end in separate frames: time left over does not finish the second
    // within the first's frame.
    const std::vector<SecondsCase> cases = {
        {0.5f, 0.1f, 1, {5}},       {0.25f, 0.1f, 1, {3}},
        {0.3f, 0.1f, 3, {3, 6, 9}}, {1.0f, 1.0f / 60, 2, {60, 120}},
        {0.0f, 0.1f, 3, {1, 2, 3}}, {-1.0f, 0.1f, 1, {1}},
        {0.1f, 0.5f, 2, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("wait " + std::to_string(c.seconds) + " s, step " + std::to_string(c.step) + " s");
        FrameLoop loop;
        std::vector<int> resumedAt;
        auto routine = loop.scheduler.Start(WaitThenNote(loop, c.seconds, c.repeats, resumedAt));
        // Five ticks beyond the last expected frame would show a resume too many.
        for (int i = 0; i < c.expectedFrames.back() + 5; ++i) loop.Tick(c.step);
        EXPECT_EQ(resumedAt, c.expectedFrames);
        EXPECT_FALSE(loop.scheduler.IsRunning(routine));
    }
}

// The 3.0 belongs to frame 0 and is ignored. Frames 1 to 4 add 0.5, 0.25, 0 and 0.2, making 0.95,
// so the wait still holds; the 0.05 of frame 5 completes the second.
TEST(RoutineSchedulerTest, WaitSecondsCountsTheFrameTimesGiven) {
    FrameLoop loop;
    std::vector<int> resumedAt;
    loop.scheduler.Start(WaitThenNote(loop, 1.0f, 1, resumedAt));
    // The time of the frame the wait began in does not count.
    for (float step : {3.0f, 0.5f, 0.25f, 0.0f, 0.2f}) loop.Tick(step);
    EXPECT_TRUE(resumedAt.empty());
    loop.Tick(0.05f);
    EXPECT_EQ(resumedAt, std::vector<int>{5});
}

// The flag comes by reference so that the conditions see the test change it between ticks.
Routine CountFramesUntil(FrameLoop& loop, const bool& flag, std::vector<int>& events) {
    co_await NextFrame();
    events.push_back(loop.Frame());
    co_await NextFrame();
    events.push_back(loop.Frame());
    co_await WaitUntil([&] { return flag; });
    events.push_back(loop.Frame());
    // Already true: goes on without waiting for a frame.
    co_await WaitUntil([&] { return flag; });
    // The minus sign tells this note from the one before, which carries the same frame number.
    events.push_back(-loop.Frame());
}

// Four ticks are frames 0 to 3: the two single-frame waits end in 1 and 2, and the condition is
// still false in 3. The flag is set between ticks, so frame 4 is the first that can see it, and
// both condition waits pass there.
TEST(RoutineSchedulerTest, NextFrameAndWaitUntilResumeAtTheExpectedTicks) {
    FrameLoop loop;
    bool flag = false;
    std::vector<int> events;
    auto routine = loop.scheduler.Start(CountFramesUntil(loop, flag, events));
    EXPECT_TRUE(events.empty());
    for (int i = 0; i < 4; ++i) loop.Tick(0.1f);
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
    flag = true;
    loop.Tick(0.1f);
    EXPECT_EQ(events, (std::vector<int>{1, 2, 4, -4}));
    EXPECT_FALSE(loop.scheduler.IsRunning(routine));
}

// Takes the completion by value: copies share one state, so the routine's copy sees what the
// worker completes through its own.
Routine AwaitOnMainThread(Completion<std::string> result, std::vector<std::string>& seen,
                          std::thread::id& resumedOn) {
    std::string text = co_await result;
    resumedOn = std::this_thread::get_id();
    seen.push_back(text);
}

TEST(RoutineSchedulerTest, CompletionFromAnotherThreadResumesOnTheMainThreadAtTheNextTick) {
    FrameLoop loop;
    Completion<std::string> result;
    std::vector<std::string> seen;
    std::thread::id resumedOn;
    loop.scheduler.Start(AwaitOnMainThread(result, seen, resumedOn));
    // A second routine awaiting the same completion gets the same value.
    std::thread::id secondResumedOn;
    loop.scheduler.Start(AwaitOnMainThread(result, seen, secondResumedOn));
    // A tick with the completion still open must leave both routines waiting.
    loop.Tick(0.1f);
    EXPECT_TRUE(seen.empty());

    std::thread::id workerId;
    std::thread worker([&, result]() mutable {
        workerId = std::this_thread::get_id();
        EXPECT_TRUE(result.Complete("fetched"));
        // Only the first completion counts: the second call reports false, and the routines below
        // still receive "fetched".
        EXPECT_FALSE(result.Complete("late"));
    });
    // Joining first makes the worker's write to workerId visible here and ensures the completion
    // is done before it is checked.
    worker.join();
    EXPECT_TRUE(result.IsDone());
    // Completing never runs the routine on the completing thread; only the tick does.
    EXPECT_TRUE(seen.empty());

    loop.Tick(0.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"fetched", "fetched"}));
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_EQ(secondResumedOn, std::this_thread::get_id());
    EXPECT_NE(resumedOn, workerId);

    // A routine awaiting a completion that is already done goes on at once.
    seen.clear();
    // No tick follows: Start itself runs the routine up to its first real wait, and here there is
    // none.
    loop.scheduler.Start(AwaitOnMainThread(result, seen, resumedOn));
    EXPECT_EQ(seen, std::vector<std::string>{"fetched"});
}

Routine AwaitFailure(Completion<> done, std::string& caught) {
    try {
        co_await done;
        // Set only if the await returns normally, so a lost error is told apart from a routine
        // that never resumed, which leaves the text empty.
        caught = "no error";
    } catch (const std::runtime_error& e) {
        caught = e.what();
    }
}

// The exception is made on another thread but raised at the await during the tick, with its type
// kept, since the routine catches only std::runtime_error.
TEST(RoutineSchedulerTest, FailedCompletionRaisesTheErrorInTheRoutine) {
    FrameLoop loop;
    Completion<> done;
    std::string caught;
    loop.scheduler.Start(AwaitFailure(done, caught));
    std::thread([done]() mutable {
        done.Fail(std::make_exception_ptr(std::runtime_error("connection refused")));
    }).join();
    loop.Tick(0.1f);
    EXPECT_EQ(caught, "connection refused");
}

// The guard is destroyed when this body ends, which places the end of the inner frame in the event
// order.
Routine Inner(std::vector<std::string>& events, FrameLoop& loop) {
    Guard guard(events, "inner");
    events.push_back("inner waits at " + std::to_string(loop.Frame()));
    co_await WaitSeconds(0.2f);
    events.push_back("inner resumed at " + std::to_string(loop.Frame()));
    co_await NextFrame();
    events.push_back("inner resumed at " + std::to_string(loop.Frame()));
}

Routine Outer(std::vector<std::string>& events, FrameLoop& loop) {
    Guard guard(events, "outer");
    events.push_back("outer begins");
    co_await Inner(events, loop);
    events.push_back("outer resumed at " + std::to_string(loop.Frame()));
    co_await NextFrame();
    events.push_back("outer ends at " + std::to_string(loop.Frame()));
}

// The inner wait of 0.2 s begins at frame 0 and ends at 2, and its single-frame wait ends at 3.
// The outer routine goes on in that same frame 3, so returning from an awaited routine costs no
// extra frame; its own wait then ends at 4.
TEST(RoutineSchedulerTest, AwaitedRoutineRunsInsideItsCallerToTheEnd) {
    std::vector<std::string> events;
    FrameLoop loop;
    auto routine = loop.scheduler.Start(Outer(events, loop));
    for (int i = 0; i < 6; ++i) loop.Tick(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"outer begins", "inner waits at 0", "inner resumed at 2",
                                                "inner resumed at 3", "inner destroyed", "outer resumed at 3",
                                                "outer ends at 4", "outer destroyed"}));
    EXPECT_FALSE(loop.scheduler.IsRunning(routine));
}

// Only the pointer is kept across the wait, so the text must outlive the routine; the callers pass
// string literals.
Routine FailAfterAFrame(const char* message) {
    co_await NextFrame();
    throw std::runtime_error(message);
}

Routine CatchInner(std::string& caught) {
    try {
        co_await FailAfterAFrame("inner failed");
    } catch (const std::exception& e) {
        caught = e.what();
    }
}

// The first tick is frame 0, where the inner routine still waits. It throws in frame 1, and the
// error reaches the caller's catch within that same tick.
TEST(RoutineSchedulerTest, ErrorOfAnAwaitedRoutineIsRaisedAtTheAwait) {
    FrameLoop loop;
    std::string caught;
    loop.scheduler.Start(CatchInner(caught));
    loop.Tick(0.1f);
    EXPECT_EQ(caught, "");
    loop.Tick(0.1f);
    EXPECT_EQ(caught, "inner failed");
}

// Never returns, so its guard reports only when the scheduler destroys the frame. The name is held
// by value because it is used after the caller's temporary has gone.
Routine Forever(std::vector<std::string>& events, std::string name) {
    Guard guard(events, name);
    for (;;) {
        co_await NextFrame();
        events.push_back(name + " resumed");
    }
}

Routine NestedForever(std::vector<std::string>& events) {
    Guard guard(events, "parent");
    co_await Forever(events, "child");
}

TEST(RoutineSchedulerTest, StopAllDestroysTheOwnersRoutinesAndNeverResumesThem) {
    std::vector<std::string> events;
    FrameLoop loop;
    int component = 0, otherComponent = 0;
    // The owner is just an address to match; the ints stand in for components and their values are
    // not used.
    auto first = loop.scheduler.Start(Forever(events, "first"), &component);
    auto nested = loop.scheduler.Start(NestedForever(events), &component);
    auto other = loop.scheduler.Start(Forever(events, "other"), &otherComponent);
    // Three, not four: the child awaited by the nested routine is not counted separately.
    EXPECT_EQ(loop.scheduler.RunningCount(), 3u);

    loop.scheduler.StopAll(&component);
    // The awaited child goes before the routine that awaits it.
    EXPECT_EQ(events, (std::vector<std::string>{"first destroyed", "child destroyed", "parent destroyed"}));
    EXPECT_FALSE(loop.scheduler.IsRunning(first));
    EXPECT_FALSE(loop.scheduler.IsRunning(nested));
    EXPECT_TRUE(loop.scheduler.IsRunning(other));

    events.clear();
    for (int i = 0; i < 4; ++i) loop.Tick(0.1f);
    // Four ticks give three resumes, as the wait begun before frame 0 first ends in frame 1.
    EXPECT_EQ(events, (std::vector<std::string>(3, "other resumed")));
    EXPECT_EQ(loop.scheduler.RunningCount(), 1u);
}

// Stops its own owner while running. The last note can appear only if the routine is wrongly
// resumed afterwards.
Routine StopOwnerFromInside(RoutineScheduler& scheduler, const void* owner,
                            std::vector<std::string>& events) {
    Guard guard(events, "self");
    co_await NextFrame();
    scheduler.StopAll(owner);
    events.push_back("still runs to its next wait");
    co_await NextFrame();
    events.push_back("resumed after being stopped");
}

// Frame 1 resumes the routine, which stops itself but keeps its frame until it reaches the next
// wait; destroying it earlier would pull its locals from under running code. The third tick is the
// one that would resume it if the stop were lost.
TEST(RoutineSchedulerTest, RoutineThatStopsItsOwnerEndsAtItsNextWait) {
    std::vector<std::string> events;
    FrameLoop loop;
    int component = 0;
    auto routine = loop.scheduler.Start(StopOwnerFromInside(loop.scheduler, &component, events), &component);
    for (int i = 0; i < 3; ++i) loop.Tick(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"still runs to its next wait", "self destroyed"}));
    EXPECT_FALSE(loop.scheduler.IsRunning(routine));
}

TEST(RoutineSchedulerTest, SchedulerDestroysWhatStillRunsWhenItGoes) {
    std::vector<std::string> events;
    {
        // The inner scope ends the scheduler before the list, so the guard can still write. No
        // tick is needed: Start has already run the body past the guard to its first wait.
        RoutineScheduler scheduler;
        scheduler.Start(Forever(events, "left running"));
    }
    EXPECT_EQ(events, std::vector<std::string>{"left running destroyed"});
}

Routine StartsAnother(RoutineScheduler& scheduler, std::vector<std::string>& events) {
    events.push_back("starter begins");
    // Returns once the new routine reaches its first wait, so the starter goes on in the same call
    // instead of waiting for it as co_await would.
    scheduler.Start(Forever(events, "started"));
    events.push_back("starter goes on");
    co_await NextFrame();
    events.push_back("starter ends");
}

// Both wait from before frame 0. In frame 1 the starter ends and the started routine resumes after
// it; in frame 2 only the latter is left, so it resumes twice and alone remains counted.
TEST(RoutineSchedulerTest, RoutineStartedFromARoutineRunsOnItsOwn) {
    std::vector<std::string> events;
    FrameLoop loop;
    loop.scheduler.Start(StartsAnother(loop.scheduler, events));
    for (int i = 0; i < 3; ++i) loop.Tick(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"starter begins", "starter goes on", "starter ends",
                                                "started resumed", "started resumed"}));
    EXPECT_EQ(loop.scheduler.RunningCount(), 1u);
}

Routine ThrowsNonStandard() {
    co_await NextFrame();
    throw 42;
}

Routine ThrowsAtOnce() {
    throw std::logic_error("failed before its first wait");
    // Never reached, but it makes this function a coroutine; without it the throw would go
    // straight to the caller, before Start was entered.
    co_return;
}

// The first check returns false so that the wait really begins; the error then comes from a later
// check made by the scheduler, not from the routine's own body.
Routine ConditionThrows() {
    int calls = 0;
    co_await WaitUntil([&] {
        if (++calls > 1) throw std::runtime_error("condition failed");
        return false;
    });
}

TEST(RoutineSchedulerTest, EscapingErrorsAreLoggedAndEndOnlyTheirRoutine) {
    std::vector<std::string> events;
    FrameLoop loop;
    // In place before any routine starts, because ThrowsAtOnce fails inside Start.
    LogCapture log;
    auto survivor = loop.scheduler.Start(Forever(events, "survivor"));
    auto failing = loop.scheduler.Start(FailAfterAFrame("pad sample missing"));
    auto odd = loop.scheduler.Start(ThrowsNonStandard());
    auto condition = loop.scheduler.Start(ConditionThrows());
    auto atOnce = loop.scheduler.Start(ThrowsAtOnce());
    EXPECT_FALSE(loop.scheduler.IsRunning(atOnce));
    EXPECT_TRUE(
        log.Contains("Unhandled error in a timed routine: failed before its first wait", LogLevel::Error));

    for (int i = 0; i < 3; ++i) loop.Tick(0.1f);
    EXPECT_TRUE(log.Contains("Unhandled error in a timed routine: pad sample missing", LogLevel::Error));
    EXPECT_TRUE(log.Contains("Unhandled error in a timed routine: condition failed", LogLevel::Error));
    EXPECT_TRUE(log.Contains("Unhandled error in a timed routine: an error that is not a standard exception",
                             LogLevel::Error));
    EXPECT_FALSE(loop.scheduler.IsRunning(failing));
    EXPECT_FALSE(loop.scheduler.IsRunning(odd));
    EXPECT_FALSE(loop.scheduler.IsRunning(condition));
    EXPECT_TRUE(loop.scheduler.IsRunning(survivor));
    // Frames 1 and 2 both resume the survivor, so errors in its neighbours did not cut a tick
    // short.
    EXPECT_EQ(events, (std::vector<std::string>{"survivor resumed", "survivor resumed"}));
}

Routine HoldsMoveOnly(Completion<std::unique_ptr<int>> result, int& seen) {
    // A unique_ptr cannot be copied, so the await has to hand the result over by moving it.
    std::unique_ptr<int> value = co_await result;
    seen = *value;
}

TEST(RoutineSchedulerTest, CompletionCarriesMoveOnlyResultsAndOutlivesAStoppedRoutine) {
    FrameLoop loop;
    int seen = 0;
    Completion<std::unique_ptr<int>> result;
    loop.scheduler.Start(HoldsMoveOnly(result, seen));
    EXPECT_TRUE(result.Complete(std::make_unique<int>(7)));
    loop.Tick(0.1f);
    EXPECT_EQ(seen, 7);

    int owner = 0;
    Completion<std::unique_ptr<int>> abandoned;
    loop.scheduler.Start(HoldsMoveOnly(abandoned, seen), &owner);
    loop.scheduler.StopAll(&owner);
    // Completing still succeeds although the only routine awaiting it is destroyed. A seen value
    // still at 7 after the tick shows that the 8 reached nobody.
    EXPECT_TRUE(abandoned.Complete(std::make_unique<int>(8)));
    loop.Tick(0.1f);
    EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace engine
