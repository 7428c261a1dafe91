// WAV files made in code for the tests: well-formed ones in every sample format the engine plays, and
// broken ones, written into the test's scratch folder so that no binary fixture is committed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::audiotest {

struct WavFormat {
    uint16_t tag = 1;  // 1 integer PCM, 3 IEEE float
    int channels = 1;
    int sampleRate = 48000;
    int bits = 16;
    bool extensible = false;  // wrap the format in WAVE_FORMAT_EXTENSIBLE
};

// A complete WAV image holding `samples` (interleaved, nominally -1..1) quantised to the format.
std::vector<uint8_t> MakeWav(const WavFormat& format, const std::vector<float>& samples);

// The value a decoder should return for `sample` stored in `bits`-bit integer PCM.
float Quantised(float sample, int bits);

// A scratch folder for this test binary (under PULVANO_TEST_TMP), made on first use; also the asset
// root the tests point the engine at.
const std::filesystem::path& ScratchFolder();

// Writes bytes to ScratchFolder()/relative, creating folders, and returns the full path.
std::filesystem::path WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes);

// Writes a 48 kHz 32-bit float WAV of `samples` with `channels` channels into the scratch asset root
// and returns the path relative to it, for LoadClip and pool loads.
std::string WriteFloatClip(const std::string& relative, const std::vector<float>& samples, int channels = 1,
                           int sampleRate = 48000);

}  // namespace engine::audiotest
