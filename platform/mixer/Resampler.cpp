// Sample-rate conversion at load time, with libsamplerate.
#include "platform/mixer/Resampler.h"

#include <samplerate.h>

#include <cmath>
#include <cstdint>

namespace engine {

bool ResampleInterleaved(std::vector<float>& samples, int channels, int fromRate, int toRate,
                         std::string& error) {
    if (fromRate == toRate) return true;
    if (channels < 1 || fromRate <= 0 || toRate <= 0) {
        error = "invalid resampling request";
        return false;
    }
    const int64_t inFrames = static_cast<int64_t>(samples.size()) / channels;
    const double ratio = static_cast<double>(toRate) / fromRate;
    const auto outFrames = static_cast<int64_t>(std::llround(static_cast<double>(inFrames) * ratio));
    // A little room beyond the expected length: the converter may produce a frame or two more while it
    // flushes its filter at the end of the input.
    std::vector<float> out(static_cast<size_t>(outFrames + 16) * channels);

    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = static_cast<long>(inFrames);
    data.data_out = out.data();
    data.output_frames = static_cast<long>(outFrames + 16);
    data.end_of_input = 1;
    data.src_ratio = ratio;
    // The medium sinc converter keeps 90% of the band with about 97 dB of rejection: transparent for
    // drum samples, and several times faster than the best converter, which matters at start-up.
    if (int rc = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, channels); rc != 0) {
        error = std::string("resampling failed: ") + src_strerror(rc);
        return false;
    }
    // Pad or trim to the exact length so that a clip's duration does not drift with the filter's flush.
    out.resize(static_cast<size_t>(outFrames) * channels, 0.0f);
    samples = std::move(out);
    return true;
}

}  // namespace engine
