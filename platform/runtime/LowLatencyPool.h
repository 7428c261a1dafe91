// The low-latency sample pool as components reach it: one pool for the app, made once with a number of
// streams, samples loaded from the packaged assets, streams that bypass the engine's mixer bus. A
// component takes the pool of its scene's mixer (LowLatencyPool(Context().mixer)); with no mixer there
// is no pool, and every call answers as a refused one would. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/AssetRefs.h"

namespace engine {

class AudioEngine;
class SamplePool;

class LowLatencyPool {
public:
    explicit LowLatencyPool(AudioEngine* mixer) : mixer(mixer) {}

    // Makes the pool; a pool made before is released first. False when there is no audio engine.
    bool MakePool(int maxStreams) const;
    // The most streams one instrument (a sample, or the group its plays name) holds before its own oldest
    // makes way; 1 to the pool's streams.
    void SetVoicesPerSample(int voices) const;
    // A positive sample id, or 0 (and a logged error naming the path) when the file is missing or unreadable
    // or no pool exists. With usePersistentDataPath the path is relative to the user's data folder.
    std::int32_t Load(std::string_view path, bool usePersistentDataPath,
                      std::function<void(std::int32_t)> onLoaded = {}) const;
    // Loads asset files on a worker, off the frame's path; `onLoaded` gets their ids (0 for a file that
    // could not be loaded) from a later frame. False, calling nothing, when no pool exists.
    bool LoadInBackground(std::vector<std::string> paths,
                          std::function<void(std::vector<std::int32_t>)> onLoaded) const;
    // The decoded sample of an id, to play through the engine's one-shot source as well; null if unknown.
    ClipRef Clip(std::int32_t sampleId) const;
    // A positive stream id, or 0 when refused. A right volume of -1 means the same as the left. `group` is
    // the instrument the stream counts for in the pool's voices per instrument, and the id a choke names
    // (0: the sample's own id); `lowpassHz` above 0 plays it through a one-pole low-pass with that corner.
    std::int32_t Play(std::int32_t sampleId, float leftVolume, float rightVolume, int priority, int loop,
                      float rate, std::int32_t group = 0, float lowpassHz = 0.0f) const;
    // Fades out every stream of the sample, and every stream played under its id as their group, over
    // `fadeSeconds` (a grabbed cymbal); the streams stopped.
    int Choke(std::int32_t sampleId, float fadeSeconds) const;
    // Stops every stream and frees the samples; ids from the pool are refused afterwards.
    void ReleasePool() const;

private:
    // The pool the mixer made, if it made one: a new engine (a new test, a restart) has none.
    SamplePool* Pool() const;

    AudioEngine* mixer;
};

}  // namespace engine
