// The sound file writer over libsndfile.
#include "platform/mixer/SoundFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace engine {
namespace {

// Streams stereo floats to disk through libsndfile. Create picks the encoding from the lowercased
// extension and opens a temporary file; Write appends frames until one comes up short, which marks
// the writer as failed for good. Finish closes the file first and renames it only if every write
// and the close succeeded. The destructor discards whatever was not finished.
std::string LowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Taking unsigned char matters: std::tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

struct SoundFileWriter::Handle {
    SNDFILE* file = nullptr;
    ~Handle() {
        if (file) sf_close(file);
    }
    bool Close() {
        const bool ok = sf_close(file) == 0;
        // Cleared even when closing fails, so the destructor cannot close the same handle twice.
        file = nullptr;
        return ok;
    }
};

bool SoundFileWriter::IsSoundFileName(const std::filesystem::path& file) {
    const std::string extension = LowerExtension(file);
    return extension == ".wav" || extension == ".flac";
}

Result<std::unique_ptr<SoundFileWriter>> SoundFileWriter::Create(const std::filesystem::path& file,
                                                                 int sampleRate) {
    const std::string extension = LowerExtension(file);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    if (extension == ".wav")
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    else if (extension == ".flac")
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    else
        return Error{"\"" + file.string() + "\": a sound file must end in .wav or .flac"};
    std::filesystem::path temporary = file;
    // Appended, not substituted: "take.wav" becomes "take.wav.part" in the same folder, so the
    // later rename stays within one directory.
    temporary += ".part";
    auto handle = std::make_unique<Handle>();
    handle->file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!handle->file) return Error{"cannot create \"" + file.string() + "\": " + sf_strerror(nullptr)};
    // Samples beyond full scale are clipped for the integer format rather than wrapped.
    sf_command(handle->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<SoundFileWriter>(new SoundFileWriter(file, temporary, std::move(handle)));
}

SoundFileWriter::SoundFileWriter(std::filesystem::path file, std::filesystem::path temporary,
                                 std::unique_ptr<Handle> handle)
    : file(std::move(file)), temporary(std::move(temporary)), handle(std::move(handle)) {}

SoundFileWriter::~SoundFileWriter() {
    if (finished) return;
    // Closes the file before its removal; the error code overload keeps the destructor from
    // throwing.
    handle.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
}

bool SoundFileWriter::Write(std::span<const float> stereo) {
    if (failed || finished || !handle->file) return false;
    // Two floats make a frame, so an odd last one is dropped: 1025 floats give 512 frames.
    const auto frames = static_cast<sf_count_t>(stereo.size() / 2);
    if (sf_writef_float(handle->file, stereo.data(), frames) != frames) failed = true;
    return !failed;
}

Result<void> SoundFileWriter::Finish() {
    // Closes even after a failed write, so the handle is released before the file is removed.
    const bool closed = handle->file && handle->Close();
    std::error_code ec;
    if (failed || !closed) {
        std::filesystem::remove(temporary, ec);
        return Error{"cannot write \"" + file.string() + "\" (is the disk full?)"};
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Error{"cannot write \"" + file.string() + "\": " + ec.message()};
    }
    // Set only after the rename; until then the destructor still removes the temporary file.
    finished = true;
    return {};
}

}  // namespace engine
