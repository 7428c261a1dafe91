// The low-latency sample pool as components reach it: one pool for the app, made once with a number of
// streams, samples loaded from the packaged assets, streams that bypass the engine's mixer bus.
// Main thread only; it forwards to the running engine's mixer, the one process-wide way in, kept here at the
// top of the engine so that nothing below the frame loop reaches for a running engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace engine::LowLatencyPool {

// Makes the pool; a pool made before is released first. False when there is no audio engine.
bool MakePool(int maxStreams);
// A positive sample id, or 0 (and a logged error naming the path) when the file is missing or unreadable
// or no pool exists. With usePersistentDataPath the path is relative to the user's data folder.
std::int32_t Load(std::string_view path, bool usePersistentDataPath,
                  std::function<void(std::int32_t)> onLoaded = {});
// A positive stream id, or 0 when refused. A right volume of -1 means the same as the left.
std::int32_t Play(std::int32_t sampleId, float leftVolume, float rightVolume, int priority, int loop,
                  float rate);
// Fades out every stream of the sample over `fadeSeconds` (a grabbed cymbal); the streams stopped.
int Choke(std::int32_t sampleId, float fadeSeconds);
// Stops every stream and frees the samples; ids from the pool are refused afterwards.
void ReleasePool();

}  // namespace engine::LowLatencyPool
