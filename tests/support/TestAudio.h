// Shared helpers for the audio tests: a headless engine reading assets from the scratch folder, test
// signals, and views into what was mixed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixer/AudioEngine.h"

namespace engine::audiotest {

// A headless engine at 48 kHz with 128-frame blocks that keeps everything it mixes; the asset root is
// the scratch folder.
std::unique_ptr<AudioEngine> MakeHeadless(AudioConfig config = {});

// Reproducible noise in -amplitude..amplitude, never exactly zero, on the 16-bit grid (whole multiples
// of 1/32768) as the engine stores samples, so that a clip of it is kept exactly.
std::vector<float> Noise(size_t count, float amplitude = 0.5f, uint32_t seed = 1);

// The left (channel 0) or right (channel 1) samples of interleaved stereo, from `first` frame on.
std::vector<float> Channel(const std::vector<float>& stereo, int channel, size_t first = 0,
                           size_t count = SIZE_MAX);

// Root-mean-square level of one channel over a range of frames.
double Rms(const std::vector<float>& stereo, int channel, size_t first, size_t count);

}  // namespace engine::audiotest
