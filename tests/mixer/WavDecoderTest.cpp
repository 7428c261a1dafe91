// WAV decoding: every sample format decodes to the right values, resampling keeps length and pitch,
// and bad files of every kind fail cleanly with an error naming the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/WavDecoder.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

// Checks the WAV decoder by building files in memory, loading them mostly through a headless
// engine and comparing the clip's samples, length and rate with what went in. Good files cover the
// sample formats and resampling to 48 kHz. Bad ones start from one good file, which Spoilt damages
// as a Damage entry says, and must give no clip and an error with the path. The last test skips
// the file system and hands damaged bytes straight to DecodeWav.
std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Writes the lowest byte first, as WAV files store numbers: 0xFFFFFF00 becomes 00 FF FF FF. The
// offset is not checked, so all four bytes must lie inside the vector.
void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void SetU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// In a file from MakeWav without extension: fmt body at 20, data size at 40, samples from 44.
constexpr size_t FmtBody = 20;
// The RIFF header takes 12 bytes and the format chunk's header 8, so its body starts at 20. The
// body's 16 bytes end at 36, where the data chunk's id stands, with its size at 40.
constexpr size_t DataSize = 40;

// 200 mono 16-bit samples make 400 data bytes after the 44 of header, 444 in all. The offsets and
// cut lengths in the damage table count on this layout.
std::vector<uint8_t> GoodWav() {
    return MakeWav({1, 1, 48000, 16, false}, Noise(200));
}

TEST(WavDecoderTest, DecodesEverySampleFormat) {
    auto audio = MakeHeadless();
    struct Case {
        const char* name;
        WavFormat format;
        float tolerance;
    };
    const Case cases[] = {
        {"u8", {1, 1, 48000, 8, false}, 0.0f},
        {"s16", {1, 1, 48000, 16, false}, 0.0f},
        {"s24", {1, 2, 48000, 24, false}, 0.0f},
        {"s32", {1, 2, 48000, 32, false}, 1e-7f},
        {"f32", {3, 1, 48000, 32, false}, 0.0f},
        {"f64", {3, 2, 48000, 64, false}, 0.0f},
        {"extensible s16", {1, 2, 48000, 16, true}, 0.0f},
        {"extensible f32", {3, 1, 48000, 32, true}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = Noise(300 * static_cast<size_t>(c.format.channels), 0.9f, 5);
        const std::string path = std::string("formats/") + c.name + ".wav";
        WriteFile(path, MakeWav(c.format, samples));
        auto clip = audio->LoadClip(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Channels(), c.format.channels);
        EXPECT_EQ(clip->SampleRate(), 48000);
        // The noise lies on the 16-bit grid, so every format that holds it keeps it exactly.
        const std::vector<float> decoded = clip->ToFloat();
        ASSERT_EQ(decoded.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            const float expected = c.format.tag == 3 ? samples[i] : Quantised(samples[i], c.format.bits);
            ASSERT_NEAR(decoded[i], expected, c.tolerance) << "sample " << i;
        }
    }
}

// A 24-bit recording holds more than the 16 bits a clip keeps: each sample is rounded once, with
// triangular dither, so the error is a steady noise of half a step (plain rounding leaves 0.29 of a step,
// following the signal), unbiased and unrelated to the signal; silence stays exact; the same file always
// gives the same clip; and a quiet recording keeps sixteen bits of its own, on a finer step.
TEST(WavDecoderTest, SamplesFinerThanSixteenBitsAreDitheredOnce) {
    auto audio = MakeHeadless();
    struct Case {
        const char* name;
        double amplitude;
        float scale;  // the step the clip should take
    };
    for (const Case c : {Case{"loud", 0.6, 1.0f / 32768.0f}, Case{"quiet", 0.01, 1.0f / 2097152.0f}}) {
        SCOPED_TRACE(c.name);
        const size_t lead = 2000, tone = 48000, frames = lead + tone + 2000;
        std::vector<float> source(frames, 0.0f);
        for (size_t i = 0; i < tone; ++i)
            source[lead + i] =
                Quantised(static_cast<float>(c.amplitude * std::sin(0.1309 * static_cast<double>(i))), 24);
        const std::string path = std::string("dither/") + c.name + ".wav";
        WriteFile(path, MakeWav({1, 1, 48000, 24, false}, source));
        const auto first = DecodeWavFile(ScratchFolder() / path, 48000, "first");
        const auto again = DecodeWavFile(ScratchFolder() / path, 48000, "again");
        ASSERT_NE(first.clip, nullptr) << first.error;
        ASSERT_NE(again.clip, nullptr) << again.error;
        EXPECT_EQ(first.clip->Scale(), c.scale);
        const std::vector<float> decoded = first.clip->ToFloat();
        ASSERT_EQ(decoded.size(), frames);
        EXPECT_EQ(decoded, again.clip->ToFloat()) << "the same file, the same clip";

        double sum = 0, squares = 0, withSignal = 0, signalSquares = 0, worst = 0;
        for (size_t i = 0; i < frames; ++i) {
            if (source[i] == 0.0f) {
                ASSERT_EQ(decoded[i], 0.0f) << "silence at " << i;
                continue;
            }
            const double error = (static_cast<double>(decoded[i]) - source[i]) / c.scale;  // in steps
            sum += error;
            squares += error * error;
            withSignal += error * source[i];
            signalSquares += static_cast<double>(source[i]) * source[i];
            worst = std::max(worst, std::fabs(error));
        }
        const double n = static_cast<double>(tone);
        EXPECT_LT(worst, 1.5);
        EXPECT_LT(std::fabs(sum / n), 0.02) << "unbiased";
        EXPECT_NEAR(std::sqrt(squares / n), 0.5, 0.05) << "the noise of triangular dither";
        EXPECT_LT(std::fabs(withSignal / std::sqrt(squares * signalSquares)), 0.02)
            << "unrelated to the signal";
    }
}

// Frequency from the mean spacing of upward zero crossings, interpolated between samples.
double MeasuredFrequency(const std::vector<float>& s, int rate) {
    std::vector<double> crossings;
    // A straight line between the two samples gives the crossing: from -0.1 to 0.3 it lies -0.1 /
    // -0.4 = 0.25 of the way to the second.
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    // With so few crossings there is no usable span; 0 then fails the caller's comparison.
    if (crossings.size() < 3) return 0.0;
    // Leave out the ends, where the converter's filter meets the edges of the clip.
    const size_t a = crossings.size() / 10, b = crossings.size() - 1 - crossings.size() / 10;
    // Crossings a and b lie b - a periods apart. With 500 crossings, a is 50 and b is 449; at 1000
    // Hz these 399 periods cover 19152 samples, and 48000 * 399 / 19152 = 1000.
    return rate * static_cast<double>(b - a) / (crossings[b] - crossings[a]);
}

TEST(WavDecoderTest, ResamplingKeepsLengthAndPitch) {
    auto audio = MakeHeadless();
    struct Case {
        int rate;
        double hz;
    };
    for (const Case c : {Case{44100, 1000.0}, Case{22050, 440.0}, Case{96000, 3000.0}}) {
        SCOPED_TRACE(c.rate);
        const size_t frames = static_cast<size_t>(c.rate) / 2;  // half a second
        std::vector<float> sine(frames);
        for (size_t i = 0; i < frames; ++i)
            sine[i] = 0.5f * static_cast<float>(
                                 std::sin(2.0 * std::numbers::pi * c.hz * static_cast<double>(i) / c.rate));
        const std::string path = "resample/sine" + std::to_string(c.rate) + ".wav";
        WriteFile(path, MakeWav({3, 1, c.rate, 32, false}, sine));
        auto clip = audio->LoadClip(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->SampleRate(), 48000);
        EXPECT_EQ(clip->Frames(), 24000);
        const std::vector<float> decoded = clip->ToFloat();
        EXPECT_NEAR(MeasuredFrequency(decoded, 48000), c.hz, c.hz * 1e-4);
        double peak = 0.0;
        for (size_t i = 2000; i < 22000; ++i)
            peak = std::max(peak, std::abs(static_cast<double>(decoded[i])));
        EXPECT_NEAR(peak, 0.5, 0.01);
    }
}

// One way of spoiling a good file: the value written at an offset, the file cut, or a file of another kind.
struct Damage {
    // Missing and Empty both get no bytes from Spoilt; the test tells them apart by writing no
    // file for Missing. For CutTo the value is the length that remains, for CutBy the number of
    // bytes taken off the end.
    enum Kind { Missing, Empty, Text, Id, U16, U32, CutTo, CutBy, HostileChunkFirst, NoFrames };
    const char* name;
    Kind kind;
    size_t at = 0;
    uint32_t value = 0;
    // Four characters are copied from here for the Id kind, so such an entry must supply at least
    // four.
    const char* id = "";
};

std::vector<uint8_t> Spoilt(const Damage& d) {
    auto b = GoodWav();
    switch (d.kind) {
        case Damage::Missing:
        case Damage::Empty:
            return {};
        case Damage::Text:
            return Bytes("This is a text file and certainly not a RIFF/WAVE file.");
        case Damage::Id:
            std::copy_n(d.id, 4, b.begin() + static_cast<long>(d.at));
            break;
        case Damage::U16:
            SetU16(b, d.at, static_cast<uint16_t>(d.value));
            break;
        case Damage::U32:
            SetU32(b, d.at, d.value);
            break;
        case Damage::CutTo:
            b.resize(d.value);
            break;
        case Damage::CutBy:
            b.resize(b.size() - d.value);
            break;
        case Damage::HostileChunkFirst: {
            // A chunk before the format chunk that claims 2 GiB.
            std::vector<uint8_t> out(b.begin(), b.begin() + 12);
            // The size bytes FF FF FF 7F read as 0x7FFFFFFF, yet only "INFO" follows before the
            // real chunks. Skipping by the claimed length leads far past the end of the file.
            for (int x :
                 std::initializer_list<int>{'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0x7F, 'I', 'N', 'F', 'O'})
                out.push_back(static_cast<uint8_t>(x));
            out.insert(out.end(), b.begin() + 12, b.end());
            return out;
        }
        case Damage::NoFrames:
            return MakeWav({1, 1, 48000, 16, false}, {});
    }
    return b;
}

TEST(WavDecoderTest, BadFilesFailWithAnErrorNamingThePath) {
    auto audio = MakeHeadless();
    // Offset 8 holds the form type "WAVE", 12 and 36 the ids of the format and data chunks. Within
    // the format body come the tag at 0, channels at 2, sample rate at 4, block align at 12 and
    // bits at 14. Cutting to 30 bytes ends inside that body; taking off 101 leaves 299 data bytes,
    // which also splits a sample.
    const Damage cases[] = {
        {"missing", Damage::Missing},
        {"empty", Damage::Empty},
        {"not a wav", Damage::Text},
        {"riff but avi", Damage::Id, 8, 0, "AVI "},
        {"header only", Damage::CutTo, 0, 30},
        {"truncated data", Damage::CutBy, 0, 101},
        {"data size beyond the file", Damage::U32, DataSize, 0xFFFFFFF0u},
        {"huge format chunk", Damage::U32, FmtBody - 4, 0xFFFFFF00u},
        {"hostile chunk before the format", Damage::HostileChunkFirst},
        {"zero channels", Damage::U16, FmtBody + 2, 0},
        {"seven channels", Damage::U16, FmtBody + 2, 7},
        {"zero block align", Damage::U16, FmtBody + 12, 0},
        {"zero sample rate", Damage::U32, FmtBody + 4, 0},
        {"absurd sample rate", Damage::U32, FmtBody + 4, 50000000},
        {"adpcm", Damage::U16, FmtBody, 2},
        {"12-bit", Damage::U16, FmtBody + 14, 12},
        {"no frames", Damage::NoFrames},
        {"no data chunk", Damage::Id, 36, 0, "junk"},
        {"no format chunk", Damage::Id, 12, 0, "junk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("bad/") + c.name + ".wav";
        // A file left by an earlier run would make the "missing" case load something.
        std::filesystem::remove(ScratchFolder() / path);
        if (c.kind != Damage::Missing) WriteFile(path, Spoilt(c));
        // A fresh capture for each case, so that an earlier message cannot satisfy the check.
        LogCapture log;
        EXPECT_EQ(audio->LoadClip(path), nullptr);
        EXPECT_TRUE(log.Contains("\"" + path + "\"", LogLevel::Error));
        SamplePool* pool = audio->MakePool(4);
        EXPECT_EQ(pool->Load(path, false), 0);
    }

    // A folder with a WAV's name, and a file too large to be a sample (sparse, so it costs no space).
    std::filesystem::create_directories(ScratchFolder() / "bad/folder.wav");
    const auto huge = WriteFile("bad/huge.wav", GoodWav());
    // One byte over the limit. The file still begins as a good WAV, so its size is what has to be
    // refused.
    std::filesystem::resize_file(huge, MaxWavFileBytes + 1);
    for (const char* path : {"bad/folder.wav", "bad/huge.wav"}) {
        LogCapture log;
        EXPECT_EQ(audio->LoadClip(path), nullptr) << path;
        EXPECT_TRUE(log.Contains(path, LogLevel::Error)) << path;
    }
    std::filesystem::remove(huge);
}

TEST(WavDecoderTest, NonFiniteFloatSamplesBecomeSilence) {
    auto audio = MakeHeadless();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> samples = {0.25f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f,
                                        -0.5f};
    WriteFile("odd/nonfinite.wav", MakeWav({3, 1, 48000, 32, false}, samples));
    auto clip = audio->LoadClip("odd/nonfinite.wav");
    ASSERT_NE(clip, nullptr);
    // The loudest sample is kept, not clipped: the clip takes a coarser step instead.
    EXPECT_EQ(clip->ToFloat(), (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f, 16.0f, -0.5f}));
    EXPECT_EQ(clip->Scale(), 32.0f / 32768.0f);
}

TEST(WavDecoderTest, CorruptedFilesNeverCrashTheDecoder) {
    // A cheap sweep of single-byte damage over a valid stereo 24-bit file; the fuzzer goes further.
    const auto good = MakeWav({1, 2, 44100, 24, false}, Noise(64));
    // A fixed start value repeats the same damage on each run, so the round number in a failure is
    // enough to reproduce it.
    uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        auto bytes = good;
        for (int hits = 0; hits < 1 + round % 4; ++hits) {
            state = state * 1664525u + 1013904223u;
            // Position and new value come from different bits of the state. Rounds damage one to
            // four bytes in turn, and the same byte may be hit twice.
            bytes[(state >> 8) % bytes.size()] = static_cast<uint8_t>(state >> 24);
        }
        // The remainder is below the full size, so this always shortens the file, possibly to
        // nothing.
        if (round % 7 == 0) bytes.resize((state >> 4) % bytes.size());
        const auto result = DecodeWav(std::as_bytes(std::span(bytes)), 48000, "fuzz");
        // Damage may leave a file readable, so either outcome is accepted, but exactly one: a clip
        // without an error, or an error without a clip.
        ASSERT_NE(result.clip == nullptr, result.error.empty()) << "round " << round;
    }
}

}  // namespace
}  // namespace engine::audiotest
