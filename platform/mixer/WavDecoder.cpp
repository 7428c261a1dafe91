// WAV decoding: our own walk over the RIFF chunks decides whether the file is one we play and is whole;
// libsndfile then decodes the samples from memory and libsamplerate converts the rate.
#include "platform/mixer/WavDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/mixer/Resampler.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace engine {
namespace {

// Bytes pass through in stages, and a failure at one stage ends the decode with a null clip and a
// reason. DecodeWavFile loads a file into memory and hands it to DecodeWav, where WalkChunks turns
// the headers into a WavLayout. That layout has to come first, because it sizes the sample buffer
// and is compared with what libsndfile finds through the MemoryReader callbacks. The decoded
// floats are then cleaned, resampled and moved into the clip. The little-endian readers check no
// bounds, so their callers test the length beforehand.
uint32_t ReadU32(const std::byte* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Shifting and or-ing promote to int, hence the outer cast back. Bytes 44 AC give 0xAC44, which is
// 44100.
uint16_t ReadU16(const std::byte* p) {
    return static_cast<uint16_t>(static_cast<uint16_t>(p[0]) | static_cast<uint16_t>(p[1]) << 8);
}

// Compares exactly four bytes, so case and the trailing space of "fmt " count; `p` must have four
// readable bytes.
bool IsId(const std::byte* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// What the chunk walk learned about the file.
struct WavLayout {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    uint64_t dataBytes = 0;
    // Bytes per frame over both channels, 4 for 16-bit stereo. WalkChunks returns a layout only
    // when this is nonzero, so callers may divide by it.
    uint64_t blockAlign = 0;
};

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
constexpr int MinSampleRate = 1000;
constexpr int MaxSampleRate = 384000;

// Checks the sample shape a format chunk gave (its size, the channels, the rate and the block alignment
// that must follow from them) and keeps the rate.
bool CheckSampleShape(WavLayout& layout, uint32_t rate, std::string& error) {
    const int bits = layout.bitsPerSample;
    const bool bitsOk =
        layout.isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk) {
        error = "unsupported sample size of " + std::to_string(bits) + " bits";
        return false;
    }
    if (layout.channels < 1 || layout.channels > 2) {
        error = "unsupported channel count " + std::to_string(layout.channels) + " (mono or stereo only)";
        return false;
    }
    if (rate < MinSampleRate || rate > MaxSampleRate) {
        error = "unsupported sample rate " + std::to_string(rate);
        return false;
    }
    layout.sampleRate = static_cast<int>(rate);
    if (layout.blockAlign != static_cast<uint64_t>(layout.channels) * (bits / 8)) {
        error = "malformed: the block alignment does not match the sample size";
        return false;
    }
    return true;
}

// Reads a format chunk's body `f` of `length` bytes (all inside the image) into the layout.
bool ReadFormat(const std::byte* f, uint64_t length, WavLayout& layout, std::string& error) {
    if (length < 16) {
        error = "malformed: the format chunk is too short";
        return false;
    }
    uint16_t tag = ReadU16(f);
    layout.channels = ReadU16(f + 2);
    const uint32_t rate = ReadU32(f + 4);
    layout.blockAlign = ReadU16(f + 12);
    layout.bitsPerSample = ReadU16(f + 14);
    if (tag == FormatExtensible) {
        // The extension holds the real format tag in the first two bytes of its sub-format GUID.
        if (length < 40) {
            error = "malformed: the extensible format chunk is too short";
            return false;
        }
        tag = ReadU16(f + 24);
    }
    if (tag != FormatPcm && tag != FormatFloat) {
        error = "unsupported sample format (format tag " + std::to_string(tag) + ")";
        return false;
    }
    layout.isFloat = tag == FormatFloat;
    return CheckSampleShape(layout, rate, error);
}

// Whether the walk found all a file needs to be played: a format, and data holding at least one frame.
bool CheckComplete(const WavLayout& layout, bool haveFormat, bool haveData, std::string& error) {
    if (!haveFormat) {
        error = "malformed: no format chunk";
        return false;
    }
    if (!haveData) {
        error = "malformed: no data chunk";
        return false;
    }
    if (layout.dataBytes / layout.blockAlign == 0) {
        error = "no audio frames";
        return false;
    }
    return true;
}

// Walks the chunks of a RIFF/WAVE image. Every length is checked against what is left of the image
// before anything is read, in 64-bit arithmetic, so no length field can make it read out of bounds.
std::optional<WavLayout> WalkChunks(std::span<const std::byte> image, std::string& error) {
    if (image.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    if (image.size() < 12 || !IsId(image.data(), "RIFF") || !IsId(image.data() + 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    WavLayout layout;
    bool haveFormat = false, haveData = false;
    const uint64_t size = image.size();
    uint64_t pos = 12;
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const std::byte* chunk = image.data() + pos;
        const uint64_t length = ReadU32(chunk + 4);
        const uint64_t bodyStart = pos + 8;
        const uint64_t left = size - bodyStart;
        if (IsId(chunk, "data")) {
            if (length > left) {
                error = "truncated: the data chunk claims " + std::to_string(length) + " bytes but " +
                        std::to_string(left) + " remain";
                return std::nullopt;
            }
            layout.dataBytes = length;
            haveData = true;
        } else if (length > left) {
            error = "malformed: a chunk claims " + std::to_string(length) + " bytes but " +
                    std::to_string(left) + " remain";
            return std::nullopt;
        } else if (IsId(chunk, "fmt ")) {
            if (haveFormat) {
                error = "malformed: two format chunks";
                return std::nullopt;
            }
            if (!ReadFormat(image.data() + bodyStart, length, layout, error)) return std::nullopt;
            haveFormat = true;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        pos = bodyStart + length + (length & 1);
    }
    if (!CheckComplete(layout, haveFormat, haveData, error)) return std::nullopt;
    return layout;
}

// libsndfile reads the image through these callbacks, so it never touches the file system.
struct MemoryReader {
    std::span<const std::byte> image;
    // Stays within 0 and the image size; MemRead relies on that for its clamp.
    sf_count_t position = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->image.size());
}

// Any `whence` other than SEEK_SET and SEEK_CUR counts from the end. The result is clamped: in a
// 100-byte image, -10 from the end gives 90 and a seek to 150 gives 100.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(r->image.size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->position : size;
    r->position = std::clamp<sf_count_t>(base + offset, 0, size);
    return r->position;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(r->image.size());
    // A read near the end comes up short: at position 90 of 100, a request for 64 bytes yields 10.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - r->position);
    std::memcpy(out, r->image.data() + r->position, static_cast<size_t>(n));
    r->position += n;
    return n;
}

// Fills the write slot of the callback table; the image is opened for reading only, so it reports
// nothing written.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* user) {
    return static_cast<MemoryReader*>(user)->position;
}

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// The whole file, read once to be decoded and then given back. Where the system allows, its memory is
// a mapping of its own rather than the heap's: read one after another, images of a few hundred
// kilobytes each would otherwise stay behind in the heap in pieces between the clips decoded from them
// (about as much memory again as the clips themselves).
class ImageBuffer {
public:
    explicit ImageBuffer(size_t size) : size(size) {
#if defined(__unix__) || defined(__APPLE__)
        if (size == 0) return;
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) data = static_cast<std::byte*>(p);
#else
        heap.resize(size);
        data = heap.data();
#endif
    }
    ~ImageBuffer() {
#if defined(__unix__) || defined(__APPLE__)
        if (data) munmap(data, size);
#endif
    }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Null when no memory could be had, or for no bytes.
    std::byte* Data() const {
        return data;
    }
    size_t Size() const {
        return size;
    }

private:
    size_t size;
    std::byte* data = nullptr;
#if !(defined(__unix__) || defined(__APPLE__))
    std::vector<std::byte> heap;
#endif
};

WavDecodeResult Fail(std::string error) {
    return {nullptr, std::move(error)};
}

}  // namespace

WavDecodeResult DecodeWav(std::span<const std::byte> image, int outputRate, std::string name) {
    std::string error;
    const auto layout = WalkChunks(image, error);
    if (!layout) return Fail(std::move(error));
    const uint64_t frames = layout->dataBytes / layout->blockAlign;
    const double ratio = static_cast<double>(outputRate) / layout->sampleRate;
    if (static_cast<double>(frames) * ratio > static_cast<double>(AudioClip::MaxFrames))
        return Fail("too long: " + std::to_string(frames) + " frames");

    MemoryReader reader{image, 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SndfileHandle file(sf_open_virtual(&io, SFM_READ, &info, &reader));
    if (!file) return Fail(std::string("cannot decode: ") + sf_strerror(nullptr));
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if ((type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX) || info.channels != layout->channels ||
        info.samplerate != layout->sampleRate)
        return Fail("cannot decode: the decoder disagrees with the file's format chunk");
    if (info.frames < static_cast<sf_count_t>(frames))
        return Fail("truncated: fewer frames than the data chunk says");

    const int channels = layout->channels;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    if (!layout->isFloat && layout->bitsPerSample <= 16 && layout->sampleRate == outputRate) {
        // 8- and 16-bit PCM at the output rate is kept exactly as it is (8-bit codes become the 16-bit
        // codes of the same value).
        std::vector<int16_t> codes(count);
        const sf_count_t got = sf_readf_short(file.get(), codes.data(), static_cast<sf_count_t>(frames));
        if (got != static_cast<sf_count_t>(frames)) return Fail("truncated: the decoder stopped early");
        auto clip = AudioClip::FromPcm16(std::move(codes), channels, outputRate, std::move(name));
        if (!clip) return Fail("no audio frames after conversion");
        return {std::move(clip), {}};
    }

    // Anything else is decoded to float, converted to the output rate there, and stored as 16-bit PCM
    // once (AudioClip::FromSamples). Integer samples come out scaled to -1..1 (a 16-bit sample s becomes
    // s / 32768); float samples come out as stored.
    std::vector<float> samples(count);
    const sf_count_t got = sf_readf_float(file.get(), samples.data(), static_cast<sf_count_t>(frames));
    if (got != static_cast<sf_count_t>(frames)) return Fail("truncated: the decoder stopped early");

    // A float file may hold anything; non-finite samples would poison the whole mix, and absurd
    // magnitudes would overflow it, so they are made harmless here, once, instead of at every hit.
    if (layout->isFloat) {
        for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -16.0f, 16.0f) : 0.0f;
    }
    if (!ResampleInterleaved(samples, channels, layout->sampleRate, outputRate, error))
        return Fail(std::move(error));
    auto clip = AudioClip::FromSamples(samples, channels, outputRate, std::move(name));
    if (!clip) return Fail("no audio frames after conversion");
    return {std::move(clip), {}};
}

WavDecodeResult DecodeWavFile(const std::filesystem::path& path, int outputRate, std::string name) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return Fail("file not found");
    if (!std::filesystem::is_regular_file(status)) return Fail("not a regular file");
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return Fail("cannot read the file size: " + ec.message());
    if (size > MaxWavFileBytes) return Fail("file too large (" + std::to_string(size) + " bytes)");

    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open the file");
    if (size == 0) return DecodeWav({}, outputRate, std::move(name));
    ImageBuffer image(static_cast<size_t>(size));
    if (!image.Data()) return Fail("no memory to read the file into");
    in.read(reinterpret_cast<char*>(image.Data()), static_cast<std::streamsize>(size));
    if (static_cast<uintmax_t>(in.gcount()) != size) return Fail("cannot read the file");
    return DecodeWav(std::span<const std::byte>(image.Data(), image.Size()), outputRate, std::move(name));
}

}  // namespace engine
