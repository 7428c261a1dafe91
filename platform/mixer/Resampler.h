// Sample-rate conversion at load time, with libsamplerate's band-limited sinc converter.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Converts interleaved samples from `fromRate` to `toRate` in place. The result has exactly
// round(frames × toRate / fromRate) frames, so a clip keeps its length in time, and the same pitch.
// Returns false with `error` set when the converter refuses. Any thread but the audio thread.
[[nodiscard]] bool ResampleInterleaved(std::vector<float>& samples, int channels, int fromRate, int toRate,
                                       std::string& error);

}  // namespace engine
