#include "platform/runtime/LowLatencyPool.h"

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"
#include "platform/runtime/Engine.h"

namespace engine::LowLatencyPool {
namespace {

AudioEngine* Audio() {
    Engine* e = Engine::Current();
    return e ? e->Audio() : nullptr;
}

SamplePool* Pool() {
    // A pool belongs to the audio engine that made it; a new engine (a new test, a restart) has none.
    AudioEngine* audio = Audio();
    if (!audio) return nullptr;
    return audio->Pool();
}

}  // namespace

bool MakePool(int maxStreams) {
    AudioEngine* audio = Audio();
    if (!audio) return false;
    return audio->MakePool(maxStreams) != nullptr;
}

void SetVoicesPerSample(int voices) {
    if (SamplePool* pool = Pool()) pool->SetVoicesPerSample(voices);
}

std::int32_t Load(std::string_view path, bool usePersistentDataPath,
                  std::function<void(std::int32_t)> onLoaded) {
    SamplePool* pool = Pool();
    if (!pool) {
        LogError("sample pool: no pool to load \"" + std::string(path) + "\" into");
        return 0;
    }
    return pool->Load(path, usePersistentDataPath, std::move(onLoaded));
}

bool LoadInBackground(std::vector<std::string> paths,
                      std::function<void(std::vector<std::int32_t>)> onLoaded) {
    SamplePool* pool = Pool();
    if (!pool) {
        LogError("sample pool: no pool to load " + std::to_string(paths.size()) + " samples into");
        return false;
    }
    pool->LoadInBackground(std::move(paths), std::move(onLoaded));
    return true;
}

ClipRef Clip(std::int32_t sampleId) {
    SamplePool* pool = Pool();
    return pool ? pool->Sample(sampleId) : nullptr;
}

std::int32_t Play(std::int32_t sampleId, float leftVolume, float rightVolume, int priority, int loop,
                  float rate, std::int32_t group, float lowpassHz) {
    SamplePool* pool = Pool();
    return pool ? pool->Play(sampleId, leftVolume, rightVolume, priority, loop, rate, group, lowpassHz) : 0;
}

int Choke(std::int32_t sampleId, float fadeSeconds) {
    SamplePool* pool = Pool();
    return pool ? pool->Choke(sampleId, fadeSeconds) : 0;
}

void ReleasePool() {
    if (SamplePool* pool = Pool()) pool->Release();
}

}  // namespace engine::LowLatencyPool
