// Stepping timed routines as the frame loop does, until something holds, with a generous bound so a
// fault fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <functional>

#include "platform/time/RoutineScheduler.h"

namespace cloudtest {

// Ticks at 60 frames a second of frame time, sleeping a millisecond between ticks. Returns false when
// the bound passed first.
bool TickUntil(engine::RoutineScheduler& scheduler, const std::function<bool()>& condition,
               std::chrono::seconds bound = std::chrono::seconds(60));
// Ticks the given number of frames.
void TickFrames(engine::RoutineScheduler& scheduler, int frames);

}  // namespace cloudtest
