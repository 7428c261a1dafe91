// Touches posted to a running engine's backend from another thread, as a finger taps: the measure of
// how soon the frame loop hands an event to its handler.
#pragma once

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/input/InputEvent.h"
#include "platform/runtime/Backend.h"

namespace benchsupport {

// `hits` taps on one spot (100, 100), each touch down after a random gap from `shortestGap` to
// `longestGap` (the same gaps every run), its touch up 0.5 ms later. Each down's time stamp is stored in
// `postedAtNs` as it is posted, for the handler to measure against. Returns after the last up.
inline void PostTouches(engine::Backend& backend, int hits, std::chrono::microseconds shortestGap,
                        std::chrono::microseconds longestGap, std::atomic<long long>& postedAtNs) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<long long> gapUs(shortestGap.count(), longestGap.count());
    for (int i = 0; i < hits; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(rng)));
        engine::InputEvent down;
        down.type = engine::InputEvent::Type::TouchDown;
        down.pointerId = 1;
        down.x = 100;
        down.y = 100;
        down.time = std::chrono::steady_clock::now();
        postedAtNs = down.time.time_since_epoch().count();
        backend.PostEvent(down);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        engine::InputEvent up = down;
        up.type = engine::InputEvent::Type::TouchUp;
        backend.PostEvent(up);
    }
}

}  // namespace benchsupport
