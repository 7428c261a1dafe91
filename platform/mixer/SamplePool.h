// The low-latency sample pool: samples decoded once at load, played as streams that bypass the reverb
// and start in the next buffer the device asks for (where the event's time falls, when it has one).
//
// Voices are drum-aware. Each sample is one instrument (a pad), or several samples are, played under
// one group id (a pad's velocity layers, played under the id of its own sample): a group that already
// rings in VoicesPerSample() streams makes way for itself, its own oldest stream fading out in 5 ms, so a
// snare roll never takes the streams a ringing crash holds. Only when every stream is busy does the
// lowest-priority stream (the oldest among equals) of any sample make way for a new play of equal or
// higher priority, fading out in 1.5 ms; otherwise the play is refused.
//
// Threads: main thread only. Sample data is immutable while the pool owns it; Release waits until the
// audio thread has let go of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/mixer/AudioClip.h"

namespace engine {

class AudioEngine;

class SamplePool {
public:
    static constexpr int MaxStreams = 256;

    SamplePool(const SamplePool&) = delete;
    SamplePool& operator=(const SamplePool&) = delete;

    int MaxStreamCount() const { return static_cast<int>(streams.size()); }

    // Loads a WAV file: `path` is relative to the asset root, or to the user's data folder when
    // `usePersistentDataPath` is set. Returns a positive sample id, or 0 with a logged error naming the
    // path when the file is missing, unreadable, not a playable WAV, outside its folder, or the pool is
    // released. `onLoaded`, if given, is called with the id from the engine's next Update, once loaded.
    int32_t Load(std::string_view path, bool usePersistentDataPath,
                 std::function<void(int32_t)> onLoaded = {});
    // Loads asset WAV files on the engine's worker (see AudioEngine::LoadClipsInBackground) and, from a
    // later Update, hands `onLoaded` their sample ids in the order asked (0 for a file that could not be
    // loaded, or when the pool has been released by then).
    void LoadInBackground(std::vector<std::string> paths, std::function<void(std::vector<int32_t>)> onLoaded);
    // Adds a decoded clip; its positive sample id, or 0 for no clip or a released pool.
    int32_t Add(std::shared_ptr<const AudioClip> clip);

    // Plays a loaded sample. Volumes 0..1 per side, a negative right volume (by convention -1) meaning the
    // same as the left; a higher `priority` wins; `loop` 0 plays once, n repeats n more times, -1 (any
    // negative) forever; `rate` 0.5..2.0 changes speed and pitch; `group` is the instrument the stream
    // counts for (0: the sample's own id); `lowpassHz` above 0 plays the stream through a one-pole
    // low-pass with that corner. Returns a positive stream id, or 0 when refused: unknown sample id,
    // released pool, or every stream busy with a higher priority.
    int32_t Play(int32_t sampleId, float leftVolume, float rightVolume, int priority, int loop, float rate,
                 int32_t group = 0, float lowpassHz = 0.0f);

    // Fades the stream out (1.5 ms). Unknown, finished or foreign stream ids are ignored.
    void Stop(int32_t streamId);
    // Fades out every stream of the group (a sample's id: its own plays and every play made under it)
    // over `fadeSeconds` (at least 1.5 ms, at most 1 s): a cymbal grabbed by the hand. Returns how many
    // streams were stopped.
    int Choke(int32_t group, float fadeSeconds);

    // The most streams one sample may hold at once; 1 to MaxStreamCount(). Four lets a drum's own hits
    // overlap as they do on a real drum (each hit's attack masks the older tails) and leaves the other
    // twelve of the app's sixteen streams to the rest of the kit.
    static constexpr int DefaultVoicesPerSample = 4;
    void SetVoicesPerSample(int voices);
    int VoicesPerSample() const { return voicesPerSample; }
    // Ramps the stream's volumes over 2 ms; right < 0 means the same as the left.
    void SetVolume(int32_t streamId, float leftVolume, float rightVolume);

    // Fades every stream out, waits until the audio thread has let go of the samples (headless: until the
    // next rendered block, while the pool keeps them), then frees them. Afterwards every call is refused.
    void Release();
    bool Released() const { return released; }

    // Streams that have been started and have not ended, as far as the main thread knows.
    int PlayingStreams() const;
    // The decoded sample behind an id, or nullptr.
    std::shared_ptr<const AudioClip> Sample(int32_t sampleId) const;

private:
    friend class AudioEngine;

    struct Stream {
        int32_t id = 0;  // 0: free
        int32_t sampleId = 0;
        int32_t group = 0;
        int priority = 0;
        uint64_t order = 0;
    };
    struct PendingCallback {
        std::function<void(int32_t)> callback;
        int32_t sampleId;
    };

    SamplePool(AudioEngine& engine, int maxStreams, uint32_t generation);
    void OnStreamEnded(int32_t slot, int32_t streamId);
    std::vector<PendingCallback> TakeCallbacks();
    int FindStream(int32_t streamId) const;
    // The slot a new play of `sampleId` takes, or -1 when every stream is busy with a higher priority;
    // `ownVoice` says it takes over the sample's own oldest stream.
    int ChooseSlot(int32_t group, int priority, bool& ownVoice) const;
    bool SendStop(int slot, int32_t streamId, int fadeFrames);

    AudioEngine& engine;
    uint32_t generation;
    bool released = false;
    std::vector<Stream> streams;
    std::unordered_map<int32_t, std::shared_ptr<const AudioClip>> samples;
    std::vector<PendingCallback> callbacks;
    uint64_t nextOrder = 1;
    int voicesPerSample = DefaultVoicesPerSample;
};

}  // namespace engine
