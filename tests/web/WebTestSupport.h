// Driving web requests from timed routines the way the frame loop does: a scheduler ticked once a
// "frame" until the routines are done, with a generous bound so a fault fails instead of hanging.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/time/RoutineScheduler.h"
#include "platform/web/WebRequest.h"

namespace engine::testing {

struct Outcome {
    WebResultKind kind = WebResultKind::InProgress;
    long status = 0;
    std::string errorText;
    std::string body;
    std::thread::id resumedOn;
};

// Ticks until the condition holds or the bound passes; returns the number of ticks taken, or -1.
inline long TickUntil(RoutineScheduler& scheduler, const std::function<bool()>& condition,
                      std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    long ticks = 0;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        scheduler.Tick(1.f / 60);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ticks;
}

// Sends the request, notes its outcome and releases it. (Defined out of line: clang cannot build an
// inline coroutine with the address sanitizer.)
Routine FetchInto(WebRequest request, Outcome& out, bool& finished);

// Sends one request through a routine and waits for its outcome.
inline Outcome Fetch(WebRequest request) {
    RoutineScheduler scheduler;
    Outcome out;
    bool finished = false;
    scheduler.Start(FetchInto(std::move(request), out, finished));
    TickUntil(scheduler, [&] { return finished; });
    return out;
}

}  // namespace engine::testing
