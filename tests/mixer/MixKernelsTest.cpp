// The resampling kernel against a plain per-frame reference: linear interpolation between neighbouring
// source frames, mono and stereo, constant and ramped gains, even and odd frame counts, rates from 0.5
// to 2, added onto what the bus already holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/mixer/MixKernels.h"
#include "tests/support/TestAudio.h"

namespace engine::audiotest {
namespace {

// Checks MixInterpolated against a slow formula that is easy to verify by eye. For every case the
// test turns a fractional start and rate into 32.32 fixed point, fills a source and a bus with
// noise, and hands the same inputs to the kernel and to Reference. Reference works in double and
// returns a new bus, leaving its input untouched, so the two results can be compared sample by
// sample.
std::vector<float> Reference(const std::vector<float>& bus, const std::vector<float>& source, int channels,
                             int frames, uint64_t position, uint64_t step, float gl, float gr, float dl,
                             float dr) {
    std::vector<float> out = bus;
    for (int f = 0; f < frames; ++f) {
        // The high 32 bits are the source frame and the low 32 the fraction: start 3.25 gives
        // index 3 and t 0.25.
        const uint64_t at = position + static_cast<uint64_t>(f) * step;
        const auto index = static_cast<size_t>(at >> 32);
        const double t = static_cast<double>(at & 0xFFFFFFFFu) / 4294967296.0;
        // The ramp steps before the first frame: from 0.7 with dl 0.001, frame 0 uses 0.701 and
        // frame 63 uses 0.764.
        const double l = gl + dl * (f + 1), r = gr + dr * (f + 1);
        for (int c = 0; c < 2; ++c) {
            // A mono source feeds both sides from its one channel.
            const int from = channels == 2 ? c : 0;
            const double a = source[index * channels + from], b = source[(index + 1) * channels + from];
            out[2 * f + c] += static_cast<float>((c == 0 ? l : r) * (a + (b - a) * t));
        }
    }
    return out;
}

TEST(MixKernelsTest, InterpolationMatchesThePlainFormula) {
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
        // Interpolation also reads the frame after the current one. Start 10.999, rate 2 and 64
        // frames end at 136.999, which reads frame 137; the 140 allocated cover it.
        const size_t sourceFrames = static_cast<size_t>(c.start + c.rate * c.frames) + 2;
        const std::vector<float> source = Noise(sourceFrames * static_cast<size_t>(c.channels), 0.8f, 3);
        const std::vector<float> bus = Noise(2 * static_cast<size_t>(c.frames), 0.2f, 4);
        std::vector<float> out = bus;
        MixInterpolated(out.data(), source.data(), c.channels, c.frames, position, step, 0.7f, 0.4f, c.dl,
                        c.dr);
        const auto expected =
            Reference(bus, source, c.channels, c.frames, position, step, 0.7f, 0.4f, c.dl, c.dr);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 2e-6) << "sample " << i;
    }
}

}  // namespace
}  // namespace engine::audiotest
