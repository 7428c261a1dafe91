/*
 * Steps a scheduler by fixed frame times and sleeps after each tick, so that work outside it, such
 * as a network answer, gets real time to arrive.
 */
#include "tests/cloud/support/LoopTicks.h"

#include <thread>

namespace cloudtest {

bool TickUntil(engine::RoutineScheduler& scheduler, const std::function<bool()>& condition,
               std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Checked before the first tick, so a condition that already holds returns true without
    // stepping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler.Tick(1.f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TickFrames(engine::RoutineScheduler& scheduler, int frames) {
    for (int i = 0; i < frames; ++i) {
        scheduler.Tick(1.f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace cloudtest
