// Counts heap allocations, frees and mutex locks made by a chosen thread while it is inside a marked
// stretch of code: here, the engine's audio blocks, marked through a render observer. The counting
// hooks replace malloc and friends, operator new and delete and pthread's lock calls in the binary
// that links this file (under the sanitizers, their own allocation hooks stand in for the malloc
// replacement).
#pragma once

#include <cstdint>

#include "platform/mixer/AudioEngine.h"

namespace engine::audiotest {

struct ProbeCounts {
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t locks = 0;
    uint64_t blocks = 0;  // marked stretches seen
};

// Counts only between OnRenderBegin and OnRenderEnd, on the thread that makes those calls.
class AllocationProbe final : public RenderObserver {
public:
    void OnRenderBegin() override;
    void OnRenderEnd(const float* stereo, int frames) override;

    static ProbeCounts Counts();
    static void Reset();
};

// For checking the probe itself: marks the calling thread as counted, or not.
void ProbeMarkThread(bool counted);

}  // namespace engine::audiotest
