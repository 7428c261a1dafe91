// Every form of the mixer's loops that this processor runs (plain, SSE2, AVX2) against the plain
// per-frame formula: the resampling kernel (linear interpolation between neighbouring source frames),
// the constant and ramped kernels and the kernel that sums a group of voices in one pass; mono and
// stereo, constant and ramped gains, even and odd frame counts, rates from 0.5 to 2, added onto what the
// bus already holds. The sources are 16-bit codes over the whole range, the extremes included, and the
// gains are per step (as the mixer passes them, the clip's step folded in).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mixer/MixKernels.h"
#include "tests/support/TestAudio.h"

namespace engine::audiotest {
namespace {

// Reproducible 16-bit codes spread over the whole range, with both extremes among them.
std::vector<int16_t> Codes(size_t count, uint32_t seed) {
    std::vector<int16_t> out(count);
    uint32_t state = seed * 2654435761u + 1;
    for (auto& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<int16_t>(static_cast<int32_t>(state >> 16) - 32768);
    }
    if (count > 2) {
        out[1] = INT16_MIN;
        out[count - 2] = INT16_MAX;
    }
    return out;
}

// A gain of `g` for full scale, as a gain per 16-bit step.
constexpr float PerStep(double g) {
    return static_cast<float>(g / 32768.0);
}

std::vector<float> Reference(const std::vector<float>& bus, const std::vector<int16_t>& source, int channels,
                             int frames, uint64_t position, uint64_t step, float gl, float gr, float dl,
                             float dr) {
    std::vector<float> out = bus;
    for (int f = 0; f < frames; ++f) {
        const uint64_t at = position + static_cast<uint64_t>(f) * step;
        const auto index = static_cast<size_t>(at >> 32);
        const double t = static_cast<double>(at & 0xFFFFFFFFu) / 4294967296.0;
        const double l = gl + dl * (f + 1), r = gr + dr * (f + 1);
        for (int c = 0; c < 2; ++c) {
            const int from = channels == 2 ? c : 0;
            const double a = source[index * channels + from] / 32768.0;
            const double b = source[(index + 1) * channels + from] / 32768.0;
            out[2 * f + c] += static_cast<float>((c == 0 ? l : r) * (a + (b - a) * t));
        }
    }
    return out;
}

// Runs `body` once for every form of the loops this processor runs, and restores the chosen one.
template <typename Body>
void ForEachKernelSet(Body body) {
    const MixKernelSet chosen = ActiveMixKernels();
    int ran = 0;
    for (const MixKernelSet set : {MixKernelSet::Plain, MixKernelSet::Sse2, MixKernelSet::Avx2}) {
        if (!UseMixKernels(set)) continue;
        SCOPED_TRACE(std::string("kernels: ") + MixKernelName(set));
        body();
        ran++;
    }
    ASSERT_TRUE(UseMixKernels(chosen));
    EXPECT_GE(ran, 1);
}

TEST(MixKernelsTest, TheBestFormThisProcessorRunsIsChosen) {
    EXPECT_TRUE(MixKernelsSupported(MixKernelSet::Plain));
    EXPECT_TRUE(MixKernelsSupported(ActiveMixKernels()));
    if (MixKernelsSupported(MixKernelSet::Avx2)) {
        EXPECT_EQ(ActiveMixKernels(), MixKernelSet::Avx2);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(MixKernelsSupported(MixKernelSet::Sse2)) << "every x86-64 processor has SSE2";
    EXPECT_NE(ActiveMixKernels(), MixKernelSet::Plain);
#endif
}

TEST(MixKernelsTest, ConstantRampAndGroupMatchThePlainFormula) {
    ForEachKernelSet([] {
        for (const int channels : {1, 2})
            for (const int frames : {1, 2, 3, 7, 64, 127, 128}) {
                SCOPED_TRACE(::testing::Message() << channels << " channels, " << frames << " frames");
                const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
                std::vector<std::vector<int16_t>> sources;
                for (uint32_t k = 0; k < MixGroupMax; ++k) sources.push_back(Codes(samples, 10 + k));
                const std::vector<float> bus = Noise(2 * static_cast<size_t>(frames), 0.2f, 5);
                const auto at = [&](int k, int f, int c) {
                    return static_cast<double>(sources[static_cast<size_t>(k)][static_cast<size_t>(
                               f * channels + (channels == 2 ? c : 0))]) /
                           32768.0;
                };
                // One voice, constant and ramped.
                std::vector<float> constant = bus, ramp = bus;
                MixConstant(constant.data(), sources[0].data(), channels, frames, PerStep(0.7), PerStep(0.3));
                MixRamp(ramp.data(), sources[0].data(), channels, frames, PerStep(0.7), PerStep(0.3),
                        PerStep(0.002), PerStep(-0.001));
                for (int f = 0; f < frames; ++f)
                    for (int c = 0; c < 2; ++c) {
                        const size_t i = static_cast<size_t>(2 * f + c);
                        ASSERT_NEAR(constant[i], bus[i] + (c == 0 ? 0.7 : 0.3) * at(0, f, c), 1e-6)
                            << "sample " << i;
                        const double g = c == 0 ? 0.7 + 0.002 * (f + 1) : 0.3 - 0.001 * (f + 1);
                        ASSERT_NEAR(ramp[i], bus[i] + g * at(0, f, c), 1e-6) << "sample " << i;
                    }
                // Groups of every size.
                for (int count = 1; count <= MixGroupMax; ++count) {
                    std::vector<const int16_t*> pointers;
                    std::vector<float> left, right;
                    for (int k = 0; k < count; ++k) {
                        pointers.push_back(sources[static_cast<size_t>(k)].data());
                        left.push_back(PerStep(0.1 * (k + 1)));
                        right.push_back(PerStep(0.9 - 0.1 * k));
                    }
                    std::vector<float> out = bus;
                    MixConstantGroup(out.data(), channels, frames, count, pointers.data(), left.data(),
                                     right.data());
                    for (int f = 0; f < frames; ++f)
                        for (int c = 0; c < 2; ++c) {
                            const size_t i = static_cast<size_t>(2 * f + c);
                            double expected = bus[i];
                            for (int k = 0; k < count; ++k)
                                expected +=
                                    32768.0 *
                                    (c == 0 ? left[static_cast<size_t>(k)] : right[static_cast<size_t>(k)]) *
                                    at(k, f, c);
                            ASSERT_NEAR(out[i], expected, 4e-6) << count << " voices, sample " << i;
                        }
                }
            }
    });
}

TEST(MixKernelsTest, InterpolationMatchesThePlainFormula) {
    ForEachKernelSet([] {
        struct Case {
            int channels;
            int frames;
            double rate;
            double start;  // source frame, fractional
            float dl, dr;  // gain change per frame
        };
        const Case cases[] = {
            {2, 128, 0.5, 0.0, 0, 0},     {2, 127, 1.37, 3.25, 0, 0},  {2, 64, 2.0, 10.999, 0.001f, -0.002f},
            {2, 1, 0.77, 5.5, 0, 0},      {1, 128, 0.5, 0.0, 0, 0},    {1, 125, 1.91, 7.125, -0.003f, 0.001f},
            {1, 2, 1.0001, 100.75, 0, 0}, {2, 96, 0.999, 200.3, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.channels << " channels, " << c.frames << " frames, rate " << c.rate);
            const uint64_t step = static_cast<uint64_t>(std::llround(c.rate * 4294967296.0));
            const uint64_t position = static_cast<uint64_t>(std::llround(c.start * 4294967296.0));
            const size_t sourceFrames = static_cast<size_t>(c.start + c.rate * c.frames) + 2;
            const std::vector<int16_t> source = Codes(sourceFrames * static_cast<size_t>(c.channels), 3);
            const std::vector<float> bus = Noise(2 * static_cast<size_t>(c.frames), 0.2f, 4);
            std::vector<float> out = bus;
            MixInterpolated(out.data(), source.data(), c.channels, c.frames, position, step, PerStep(0.7),
                            PerStep(0.4), PerStep(c.dl), PerStep(c.dr));
            const auto expected =
                Reference(bus, source, c.channels, c.frames, position, step, 0.7f, 0.4f, c.dl, c.dr);
            for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 2e-6) << "sample " << i;
        }
    });
}

}  // namespace
}  // namespace engine::audiotest
