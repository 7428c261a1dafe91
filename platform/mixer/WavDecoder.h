// Turns a WAV file into a clip at the output rate: 8/16/24/32-bit integer or 32/64-bit float PCM,
// mono or stereo, any sample rate. Hostile input is refused with a reason, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/mixer/AudioClip.h"

namespace engine {

struct WavDecodeResult {
    std::shared_ptr<const AudioClip> clip;  // nullptr on failure
    std::string error;                      // why it failed, without the path; empty on success
};

// Files above this size are refused before they are read.
inline constexpr uintmax_t MaxWavFileBytes = uintmax_t{256} << 20;

// Decodes a complete WAV file image. The chunk structure is checked here first (every chunk inside the
// image, a format this engine plays, a data chunk as long as it says), then libsndfile decodes the
// samples and libsamplerate converts them to `outputRate`. `name` becomes the clip's name.
// Any thread; it allocates and may take milliseconds, so never the audio thread.
WavDecodeResult DecodeWav(std::span<const std::byte> image, int outputRate, std::string name);

// Reads the whole file (up to MaxWavFileBytes) and decodes it as above.
WavDecodeResult DecodeWavFile(const std::filesystem::path& file, int outputRate, std::string name);

}  // namespace engine
