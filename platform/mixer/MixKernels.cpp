// The mixer's loops in each form, and the choice between them.
#include "platform/mixer/MixKernels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// The vector namespaces below, their cases in TableFor and the processor checks are all built
// under this switch; where it is 0, the plain table serves every call.
#define PV_MIX_X86 1
#include <immintrin.h>
#else
#define PV_MIX_X86 0
#endif

namespace engine {

namespace plain {
// The loops file has no include guard and reads this macro anew on each pass, so it is defined
// just before the include and undefined right after, ready for the next value.
#define PV_MIX_VECTOR 0
#include "platform/mixer/MixKernelLoops.h"  // NOLINT(bugprone-suspicious-include)
#undef PV_MIX_VECTOR
}  // namespace plain

#if PV_MIX_X86
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif
namespace sse2 {
#define PV_MIX_VECTOR 4
#include "platform/mixer/MixKernelLoops.h"  // NOLINT(bugprone-suspicious-include)
#undef PV_MIX_VECTOR
}  // namespace sse2
#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

// AVX2 without FMA: a fused multiply-add would round differently from the other forms.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
// At 8 only Group widens, to four stereo frames a vector; the interpolating loops test for 4 or
// more and so still take two frames at a time here.
#define PV_MIX_VECTOR 8
#include "platform/mixer/MixKernelLoops.h"  // NOLINT(bugprone-suspicious-include)
#undef PV_MIX_VECTOR
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
#endif

namespace {

// A set that was not built falls through to the plain table, so callers check MixKernelsSupported
// first.
const MixKernelTable* TableFor(MixKernelSet set) {
    switch (set) {
#if PV_MIX_X86
        case MixKernelSet::Avx2:
            return &avx2::Table;
        case MixKernelSet::Sse2:
            return &sse2::Table;
#endif
        default:
            return &plain::Table;
    }
}

MixKernelSet Best() {
    if (MixKernelsSupported(MixKernelSet::Avx2)) return MixKernelSet::Avx2;
    if (MixKernelsSupported(MixKernelSet::Sse2)) return MixKernelSet::Sse2;
    return MixKernelSet::Plain;
}

// The plain form until the program has loaded (so a call from another file's start-up code is safe),
// then the best this processor runs, before any audio thread exists; read relaxed on every call.
constinit std::atomic<MixKernelSet> activeSet{MixKernelSet::Plain};
// Mixing goes through this pointer, while activeSet only answers ActiveMixKernels. Relaxed order
// is enough because the tables are compile-time constants: there is nothing to publish along with
// the pointer.
constinit std::atomic<const MixKernelTable*> active{&plain::Table};

// The flag exists for its initializer, which runs the choice during the program's dynamic
// initialization.
const bool chosenAtLoad = [] {
    const MixKernelSet best = Best();
    activeSet.store(best, std::memory_order_relaxed);
    active.store(TableFor(best), std::memory_order_relaxed);
    return true;
}();

}  // namespace

bool MixKernelsSupported(MixKernelSet set) {
    switch (set) {
        case MixKernelSet::Plain:
            return true;
#if PV_MIX_X86 && (defined(__GNUC__) || defined(__clang__))
        case MixKernelSet::Sse2:
            // Best calls this during start-up, so the processor data is filled in explicitly
            // before it is queried.
            __builtin_cpu_init();
            return __builtin_cpu_supports("sse2");
        case MixKernelSet::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2");
#endif
        default:
            return false;
    }
}

MixKernelSet ActiveMixKernels() {
    return activeSet.load(std::memory_order_relaxed);
}

const char* MixKernelName(MixKernelSet set) {
    switch (set) {
        case MixKernelSet::Avx2:
            return "AVX2";
        case MixKernelSet::Sse2:
            return "SSE2";
        default:
            return "plain";
    }
}

// Checking first also keeps activeSet from naming a form whose table is really the plain one. The
// two stores are separate steps, so a reader in between could see the new set with the old table.
bool UseMixKernels(MixKernelSet set) {
    if (!MixKernelsSupported(set)) return false;
    activeSet.store(set, std::memory_order_relaxed);
    active.store(TableFor(set), std::memory_order_relaxed);
    return true;
}

void MixConstant(float* out, const int16_t* source, int channels, int frames, float gainLeft,
                 float gainRight) {
    active.load(std::memory_order_relaxed)->constant(out, source, channels, frames, gainLeft, gainRight);
}

// With gain 0.5 and delta 0.1, the first three frames use 0.6, 0.7 and 0.8; a caller that
// continues the ramp after n frames passes gain + delta × n.
void MixRamp(float* out, const int16_t* source, int channels, int frames, float gainLeft, float gainRight,
             float deltaLeft, float deltaRight) {
    active.load(std::memory_order_relaxed)
        ->ramp(out, source, channels, frames, gainLeft, gainRight, deltaLeft, deltaRight);
}

// Position 1.5 blends source frames 1 and 2 half and half: codes 100 and 200 give 150. The
// following frame is read even when the fraction is zero, which is why Mixer::MixChunk stops short
// of the clip's last frame.
void MixInterpolated(float* out, const int16_t* source, int channels, int frames, uint64_t position,
                     uint64_t step, float gainLeft, float gainRight, float deltaLeft, float deltaRight) {
    active.load(std::memory_order_relaxed)
        ->interpolated(out, source, channels, frames, position, step, gainLeft, gainRight, deltaLeft,
                       deltaRight);
}

// The vector forms hold the gains in an array of MixGroupMax entries, so a larger count would
// write past its end.
void MixConstantGroup(float* out, int channels, int frames, int count, const int16_t* const* sources,
                      const float* gainsLeft, const float* gainsRight) {
    active.load(std::memory_order_relaxed)
        ->group(out, channels, frames, count, sources, gainsLeft, gainsRight);
}

}  // namespace engine
