// Writes interleaved stereo to a WAV file as it arrives, through libsndfile: 32-bit float as extensible
// WAV (WAVE_FORMAT_EXTENSIBLE with the float subformat and the front left and right channel mask), or
// 16-bit PCM as plain WAV. The header is completed on Close, so a file that was closed is always a valid
// WAV.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct sf_private_tag;

namespace engine {

class WavWriter {
public:
    enum class Format { Float32, Pcm16 };

    // Creates or truncates the file. Returns nullptr with `error` set when it cannot. Main thread.
    static std::unique_ptr<WavWriter> Create(const std::filesystem::path& path, int sampleRate, Format format,
                                             std::string& error);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends frames; false once any write has failed. Main thread.
    [[nodiscard]] bool Write(const float* stereo, int64_t frames);
    // Finishes the header and closes the file; false when any write or the close failed. Main thread.
    [[nodiscard]] bool Close();

private:
    explicit WavWriter(sf_private_tag* file) : file(file) {}

    sf_private_tag* file;
    bool failed = false;
};

}  // namespace engine
