// Finished sound written as a file for people to keep and share: WAV (32-bit float, every sample as it was
// mixed) or FLAC (24-bit, lossless), chosen by the file's extension. Written in pieces into a temporary file
// that Finish renames into place, so a file that is there is whole. One thread at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "platform/base/Result.h"

namespace engine {

class SoundFileWriter {
public:
    // True for the extensions taken: .wav and .flac, in any case.
    static bool IsSoundFileName(const std::filesystem::path& file);

    [[nodiscard]] static Result<std::unique_ptr<SoundFileWriter>> Create(const std::filesystem::path& file,
                                                                         int sampleRate);
    // Removes the temporary file unless Finish succeeded.
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Interleaved stereo frames.
    [[nodiscard]] bool Write(std::span<const float> stereo);
    // Completes the file and renames it into place.
    [[nodiscard]] Result<void> Finish();

private:
    struct Handle;
    SoundFileWriter(std::filesystem::path file, std::filesystem::path temporary,
                    std::unique_ptr<Handle> handle);

    std::filesystem::path file;
    std::filesystem::path temporary;
    std::unique_ptr<Handle> handle;
    bool failed = false;
    bool finished = false;
};

}  // namespace engine
