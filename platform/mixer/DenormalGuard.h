// Flushes denormal floats to zero while it lives. A reverb tail decaying towards silence would
// otherwise reach denormal numbers, which are tens of times slower on most CPUs and can make the audio
// callback miss its deadline. The previous mode is restored, so the guard may wrap work on any thread.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace engine {

class DenormalGuard {
public:
    DenormalGuard() {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
        _mm_setcsr(saved | 0x8040u);
#elif defined(__aarch64__)
        __asm__ volatile("mrs %0, fpcr" : "=r"(saved));
        // The FZ bit of the floating-point control register.
        __asm__ volatile("msr fpcr, %0" : : "r"(saved | (1ull << 24)));
#endif
    }
    ~DenormalGuard() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved);
#elif defined(__aarch64__)
        __asm__ volatile("msr fpcr, %0" : : "r"(saved));
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if defined(__aarch64__)
    unsigned long long saved = 0;
#else
    unsigned int saved = 0;
#endif
};

}  // namespace engine
