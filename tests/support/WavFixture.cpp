// WAV files made in code for the tests.
#include "tests/support/WavFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/support/ScratchFolder.h"

namespace engine::audiotest {
namespace {

// Low byte first, as WAV needs on any host: 0x1234 becomes 34 12. Bits above the lowest 16 are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

// Scales to the signed range of the given width. At 16 bits 0.5 gives 16384 and -1 gives -32768,
// but 1 scales to 32768, which does not fit, so the second clamp makes it 32767.
int64_t IntSample(float s, int bits) {
    const double full = std::ldexp(1.0, bits - 1);
    const double v = std::round(std::clamp(static_cast<double>(s), -1.0, 1.0) * full);
    return static_cast<int64_t>(std::clamp(v, -full, full - 1));
}

}  // namespace

// Goes through the same IntSample as MakeWav, so expected values share its rounding and clamping:
// 1.0 at 16 bits comes back as 32767/32768.
float Quantised(float sample, int bits) {
    return static_cast<float>(static_cast<double>(IntSample(sample, bits)) / std::ldexp(1.0, bits - 1));
}

std::vector<uint8_t> MakeWav(const WavFormat& f, const std::vector<float>& samples) {
    std::vector<uint8_t> data;
    for (float s : samples) {
        // Float samples are stored bit for bit, with no clamping, so values beyond -1..1 survive.
        // The 64-bit form below writes its low half first.
        if (f.tag == 3 && f.bits == 32) {
            uint32_t raw;
            std::memcpy(&raw, &s, 4);
            Put32(data, raw);
        } else if (f.tag == 3 && f.bits == 64) {
            const double d = s;
            uint64_t raw;
            std::memcpy(&raw, &d, 8);
            Put32(data, static_cast<uint32_t>(raw));
            Put32(data, static_cast<uint32_t>(raw >> 32));
        } else if (f.bits == 8) {
            data.push_back(static_cast<uint8_t>(IntSample(s, 8) + 128));  // 8-bit WAV is unsigned
        } else {
            // The widened two's complement value gives its low bytes in order, so -1 at 24 bits is
            // FF FF FF.
            const auto v = static_cast<uint64_t>(IntSample(s, f.bits));
            for (int b = 0; b < f.bits / 8; ++b) data.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    // Bytes in one frame across all channels: 24-bit stereo gives 6, and so 288000 bytes a second
    // at 48 kHz.
    const int blockAlign = f.channels * f.bits / 8;
    std::vector<uint8_t> fmt;
    Put16(fmt, f.extensible ? 0xFFFE : f.tag);
    Put16(fmt, static_cast<uint32_t>(f.channels));
    Put32(fmt, static_cast<uint32_t>(f.sampleRate));
    Put32(fmt, static_cast<uint32_t>(f.sampleRate * blockAlign));
    Put16(fmt, static_cast<uint32_t>(blockAlign));
    Put16(fmt, static_cast<uint32_t>(f.bits));
    if (f.extensible) {
        // The bytes that follow this field: 2 for valid bits, 4 for the mask and 16 for the GUID,
        // whose first two carry the real format tag.
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint32_t>(f.bits));  // valid bits
        Put32(fmt, f.channels == 1 ? 0x4u : 0x3u);  // speaker mask
        Put16(fmt, f.tag);                          // sub-format GUID ...
        const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guidTail, guidTail + 14);
    }
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // Counts all that follows this field, the pad byte too. Three 8-bit mono samples give 4 + 8 +
    // 16 + 8 + 3 + 1 = 40, in a file of 48 bytes.
    Put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1)));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    PutId(out, "data");
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // RIFF chunks start on even offsets, so odd data gets a pad byte that the data chunk's own
    // size leaves out.
    if (data.size() & 1) out.push_back(0);
    return out;
}

const std::filesystem::path& ScratchFolder() {
    // Made once per process and not emptied, so files of an earlier run can still be there.
    static const std::filesystem::path folder = [] {
        auto f = testsupport::ScratchRoot("audio");
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

std::filesystem::path WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const auto path = ScratchFolder() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The path stays relative because MakeHeadless makes ScratchFolder() the asset root.
std::string WriteFloatClip(const std::string& relative, const std::vector<float>& samples, int channels,
                           int sampleRate) {
    WavFormat f;
    f.tag = 3;
    f.bits = 32;
    f.channels = channels;
    f.sampleRate = sampleRate;
    WriteFile(relative, MakeWav(f, samples));
    return relative;
}

}  // namespace engine::audiotest
