// Clips, percentiles and SDL_mixer for the audio benchmarks.
#include "benchmarks/mixer/BenchSupport.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/base/Paths.h"
#include "platform/mixer/WavWriter.h"

namespace engine::audiobench {

// Generates the benchmarks' noise clips, writes them as float WAV files and opens SDL_mixer to
// play them. Each clip getter keeps its path in a function-local static, so its file is written
// once per process, on first use. Writing and loading both resolve that relative path through
// Folder().
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "pulvano-audio-bench";
        std::filesystem::create_directories(f);
        SetAssetRoot(f);
        return f;
    }();
    return folder;
}

std::string WriteClip(const std::string& name, const std::vector<float>& stereo) {
    std::string error;
    auto writer = WavWriter::Create(Folder() / name, Rate, WavWriter::Format::Float32, error);
    // The samples are interleaved stereo, so half the vector's size is the frame count.
    if (!writer || !writer->Write(stereo.data(), static_cast<int64_t>(stereo.size() / 2)) || !writer->Close())
        std::abort();
    return name;
}

std::vector<float> Noise(size_t frames, float amplitude, float decayPerFrame, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> out(frames * 2);
    float level = amplitude;
    for (size_t f = 0; f < frames; ++f) {
        out[2 * f] = u(random) * level;
        out[2 * f + 1] = u(random) * level;
        // A factor of 1 holds the level; ClickClip's 0.95 takes 0.5 down to about 0.02 by its 64th
        // frame.
        level *= decayPerFrame;
    }
    return out;
}

const std::string& ClickClip() {
    static const std::string path = [] {
        auto click = Noise(64, 0.5f, 0.95f);
        // Random samples could start near zero, so the first frame is overwritten on both
        // channels.
        click[0] = click[1] = 0.9f;
        return WriteClip("click.wav", click);
    }();
    return path;
}

const std::string& LoopClip() {
    static const std::string path = WriteClip("loop.wav", Noise(Rate, 0.05f, 1.0f));
    return path;
}

const std::string& LongClip() {
    static const std::string path = WriteClip("long.wav", Noise(10 * Rate, 0.01f, 1.0f));
    return path;
}

SdlMixer::SdlMixer(int bufferFrames) {
    subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Passing 0 for the allowed changes makes SDL convert for the hardware, so the callback keeps
    // this rate and format.
    open = subsystem && Mix_OpenAudioDevice(Rate, AUDIO_F32SYS, 2, bufferFrames, nullptr, 0) == 0;
    if (open) click = Load(ClickClip());
}

SdlMixer::~SdlMixer() {
    if (open) {
        // Channels stop before the chunks are freed, because a playing channel still reads its
        // chunk.
        Mix_HaltChannel(-1);
        Mix_SetPostMix(nullptr, nullptr);
        for (auto* c : chunks) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixer::Load(const std::string& relative) {
    Mix_Chunk* c = Mix_LoadWAV((Folder() / relative).c_str());
    // The destructor frees what is listed here; a failed load returns null and is not listed.
    if (c) chunks.push_back(c);
    return c;
}

}  // namespace engine::audiobench
