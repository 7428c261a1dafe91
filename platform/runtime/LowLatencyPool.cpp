/*
 * Forwards each call to the sample pool its mixer made and holds no pool itself, so objects built
 * on one mixer share the same pool and sample ids. MakePool has to succeed before the other calls
 * reach anything; until then they do nothing or return 0, false or null.
 */
#include "platform/runtime/LowLatencyPool.h"

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"

namespace engine {

// Asked again on every call rather than kept, so a pool made or replaced later is picked up by
// objects that already exist.
SamplePool* LowLatencyPool::Pool() const {
    return mixer ? mixer->Pool() : nullptr;
}

bool LowLatencyPool::MakePool(int maxStreams) const {
    return mixer && mixer->MakePool(maxStreams) != nullptr;
}

void LowLatencyPool::SetVoicesPerSample(int voices) const {
    if (SamplePool* pool = Pool()) pool->SetVoicesPerSample(voices);
}

std::int32_t LowLatencyPool::Load(std::string_view path, bool usePersistentDataPath,
                                  std::function<void(std::int32_t)> onLoaded) const {
    SamplePool* pool = Pool();
    if (!pool) {
        LogError("sample pool: no pool to load \"" + std::string(path) + "\" into");
        // onLoaded is dropped uncalled here, so the caller learns of the missing pool only from
        // the 0.
        return 0;
    }
    return pool->Load(path, usePersistentDataPath, std::move(onLoaded));
}

bool LowLatencyPool::LoadInBackground(std::vector<std::string> paths,
                                      std::function<void(std::vector<std::int32_t>)> onLoaded) const {
    SamplePool* pool = Pool();
    if (!pool) {
        LogError("sample pool: no pool to load " + std::to_string(paths.size()) + " samples into");
        return false;
    }
    pool->LoadInBackground(std::move(paths), std::move(onLoaded));
    return true;
}

ClipRef LowLatencyPool::Clip(std::int32_t sampleId) const {
    SamplePool* pool = Pool();
    // Null covers both an unknown id and a missing pool.
    return pool ? pool->Sample(sampleId) : nullptr;
}

std::int32_t LowLatencyPool::Play(std::int32_t sampleId, float leftVolume, float rightVolume, int priority,
                                  int loop, float rate, std::int32_t group, float lowpassHz) const {
    SamplePool* pool = Pool();
    return pool ? pool->Play(sampleId, leftVolume, rightVolume, priority, loop, rate, group, lowpassHz) : 0;
}

int LowLatencyPool::Choke(std::int32_t sampleId, float fadeSeconds) const {
    SamplePool* pool = Pool();
    return pool ? pool->Choke(sampleId, fadeSeconds) : 0;
}

void LowLatencyPool::ReleasePool() const {
    if (SamplePool* pool = Pool()) pool->Release();
}

}  // namespace engine
