// Writes interleaved stereo to a WAV file as it arrives.
#include "platform/mixer/WavWriter.h"

#include <sndfile.h>

namespace engine {

std::unique_ptr<WavWriter> WavWriter::Create(const std::filesystem::path& path, int sampleRate, Format format,
                                             std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // Float samples go in the extensible format (a float format chunk without its extension is what
    // tools warn of), with the stereo channel mask; 16-bit PCM stereo is the plain format every reader
    // takes.
    info.format =
        format == Format::Float32 ? SF_FORMAT_WAVEX | SF_FORMAT_FLOAT : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    // Float samples above full scale are clipped when written as integers instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<WavWriter>(new WavWriter(file));
}

WavWriter::~WavWriter() {
    if (file) sf_close(file);
}

bool WavWriter::Write(const float* stereo, int64_t frames) {
    if (!file || failed) return false;
    if (sf_writef_float(file, stereo, frames) != frames) failed = true;
    return !failed;
}

bool WavWriter::Close() {
    if (!file) return !failed;
    if (sf_close(file) != 0) failed = true;
    file = nullptr;
    return !failed;
}

}  // namespace engine
