// The engine's audio: the output device (or headless rendering in step with the frames), decoded clips,
// the one-shot source on the engine mixer bus with its room reverb, the low-latency sample pool, and the
// capture of everything mixed to a WAV file.
//
// Threads: every function here belongs to the main thread unless it says otherwise. The mixing runs on
// the device's audio thread (or inside RenderFrames when headless) and never locks, allocates, frees,
// logs or does I/O: the main thread hands it commands through a lock-free queue, keeps every clip alive
// until the audio thread reports the voice gone, and frees everything itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/mixer/AudioClip.h"
#include "platform/mixer/AudioCommands.h"
#include "platform/mixer/AudioDevice.h"
#include "platform/mixer/AudioTiming.h"
#include "platform/mixer/PeakLimiter.h"
#include "platform/mixer/SamplePool.h"
#include "platform/mixer/SpscQueue.h"
#include "platform/mixer/ThreadPriority.h"

namespace engine {

class Mixer;
class WavWriter;

struct AudioConfig {
    // No device: the frame loop calls RenderFrames with each frame's share of samples.
    bool headless = false;
    // Opens the output device when not headless; with none the engine runs on without sound output.
    AudioDeviceOpener openDevice;
    int sampleRate = 48000;
    int bufferFrames = 128;  // 16 to 8192
    // Non-empty: everything mixed is written to this WAV file (32-bit float stereo).
    std::string capturePath;
    // Keeps everything mixed in memory for Captured(), even without a capture file (tests).
    bool keepMixed = false;
    // One-shot voices that can sound at once; the oldest is stolen (with a short fade) beyond that.
    int maxOneShotVoices = 128;
    // Where the sounds of input events start on a device. Headless rendering has no device clock: its
    // sounds always start with the next block, in step with the frames.
    AudioTiming timing = AudioTiming::Stamped;
    // The gain of everything mixed before the output's peak limiter (0..1), the mix's headroom.
    float headroom = 1.0f;
    // The peak limiter's look-ahead (0 to 0.01 s): the output runs this far behind the mix, so that the
    // limiter eases its gain down before a peak instead of jumping at it. 0: no delay, and the gain drops
    // at once.
    float limiterLookAheadSeconds = 0.0f;
};

// The arguments of a pool play as the caller gave them, and the stream id it got back (0: refused).
struct PoolPlayRecord {
    int32_t sampleId = 0;
    float leftVolume = 0.0f;
    float rightVolume = 0.0f;
    int priority = 0;
    int loop = 0;
    float rate = 0.0f;
    int32_t streamId = 0;
};

struct AudioStats {
    uint64_t oneShotsStarted = 0;
    uint64_t oneShotsRefused = 0;           // no clip, or the command queue was full
    uint64_t oneShotsStolen = 0;            // oldest one-shots stopped to make room (audio thread)
    uint64_t oneShotOwnVoicesReplaced = 0;  // a group's own oldest one-shot made way for its new play
    uint64_t oneShotsChoked = 0;            // one-shots faded out by StopOneShots
    uint64_t poolPlaysAccepted = 0;
    uint64_t poolPlaysRefused = 0;
    uint64_t poolStreamsStolen = 0;
    uint64_t poolOwnVoicesReplaced = 0;  // a sample's own oldest stream made way for its new play
    uint64_t poolLoads = 0;              // successful loads into any pool
    uint64_t voicesCut = 0;              // voices ended without a fade because all fade voices were busy
    uint64_t commandsDropped = 0;        // commands lost to a full queue
    uint64_t captureFramesLost = 0;      // frames the capture could not keep because the main thread lagged
    uint64_t framesCaptured = 0;         // frames taken into Captured() or the capture file
    uint64_t callbacks = 0;              // blocks the device asked for
    uint64_t lateCallbacks = 0;  // blocks that were finished after the device clock said they were due
    uint64_t lateStarts = 0;     // time-stamped plays that came too late for their place
    uint64_t clockRestarts = 0;  // times the device clock started afresh after the stream jumped
    bool anyPoolPlay = false;
    PoolPlayRecord lastPoolPlay;
    // Whether the device's audio thread runs at real-time priority, once its first block has been seen.
    bool realtimeAudioThread = false;
};

// Hooks for measurement (tests, benchmarks, meters). Both calls come on the audio thread, so an
// observer must follow the audio thread's rules; it must outlive its registration.
class RenderObserver {
public:
    virtual ~RenderObserver() = default;
    // Before the block's commands are applied.
    virtual void OnRenderBegin() {}
    // After the block has been mixed; `stereo` is exactly what goes to the device.
    virtual void OnRenderEnd(const float* /*stereo*/, int /*frames*/) {}
};

class AudioEngine final : private AudioRenderer {
public:
    // Opens the device (or none, headless). When no device can be opened the error is logged and the
    // engine runs on without output, so the app still starts. A capture file that cannot be created is
    // logged, and the engine runs on without capture.
    static std::unique_ptr<AudioEngine> Create(const AudioConfig& config);
    // Stops the device, finishes the capture file and frees every clip.
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    int SampleRate() const { return sampleRate; }
    int BufferFrames() const { return bufferFrames; }
    bool Headless() const { return config.headless; }
    // Stamped only with a device and when the configuration asks for it.
    AudioTiming Timing() const { return timing; }
    // False when headless or when no device could be opened.
    bool HasOutput() const { return hasOutput; }

    // Decodes a WAV (path relative to the asset root) at the output rate, once: later calls with the same
    // path, and pool loads of the same file, share the decoded clip. Failure: nullptr, and an error is
    // logged that names the path.
    std::shared_ptr<const AudioClip> LoadClip(std::string_view assetPath);
    // Decodes the WAV files at these asset paths into the clip cache at once, spread over a few threads,
    // and returns when they are done, so that the LoadClip calls that follow find them. Files that
    // LoadClip would refuse or fail on are left to it, which reports them. Main thread.
    void PreloadClips(const std::vector<std::string>& assetPaths);

    // Decodes WAV files (paths relative to the asset root) on a worker thread, one after another, and
    // hands the clips to `done` from a later Update, in the order asked (nullptr for a file that could
    // not be loaded, whose error is logged then, naming the path). Each clip enters the clip cache, so a
    // later LoadClip or pool load of the same file shares it; files already decoded are not decoded
    // again. Headless, the clips come in the second Update after the call, which waits for the worker if
    // need be, so that a headless run plays the same sounds at the same frames whatever the machine's
    // speed; with a device they come in the first Update after the worker is done, and nothing waits. The
    // engine's destruction stops the worker after the file it is decoding.
    using ClipsLoaded = std::function<void(std::vector<std::shared_ptr<const AudioClip>>)>;
    void LoadClipsInBackground(std::vector<std::string> assetPaths, ClipsLoaded done);
    // Background loads whose clips have not been handed over yet.
    int BackgroundLoads() const { return static_cast<int>(backgroundLoads.size()); }

    // The arrival time of the input event being handled: every play (one-shot or pool) started while it
    // is set carries it, and with stamped timing starts one device block after that moment. Empty (plays
    // from routines, per-frame steps, tests) starts with the next block. The engine sets it around each
    // event it dispatches.
    void SetEventTime(std::optional<std::chrono::steady_clock::time_point> time) { eventTime = time; }
    std::optional<std::chrono::steady_clock::time_point> EventTime() const { return eventTime; }

    // A tag for every play started while it is set (0: none): the mixer reports where each tagged sound
    // started (PopPlacement). The recorder of takes sets it around each hit it records.
    void SetPlayTag(uint32_t tag) { playTag = tag; }
    // An output frame (counted from the first frame mixed) for every play started while it is set: the
    // sound starts exactly there, however far ahead, instead of at the next block or the event's time.
    void SetPlayFrame(std::optional<int64_t> frame) { playFrame = frame; }
    // The place of the next tagged play or metronome start that has begun, oldest first.
    bool PopPlacement(VoicePlacement& placement);
    // Output frames mixed so far. Any thread.
    int64_t FramesMixed() const;
    // The fixed delay, in frames, between the mix and the output (the peak limiter's look-ahead), on top
    // of the device's buffer: a sound started with a block comes out this many frames into it. Placements
    // and plays at a frame are frames of the mix, as are FramesMixed and the capture.
    int OutputDelayFrames() const;

    // The metronome, mixed on the audio clock to the sample: `bpm` beats a minute, `beats` to a bar (the
    // first accented), `level` 0..1. `restart` (or a start) begins a bar with the next block; a change of
    // tempo or beats otherwise keeps the next beat's place. A nonzero `tag` reports the bar's first frame
    // through PopPlacement.
    void SetMetronome(bool on, int bpm, int beats, float level, bool restart = false, uint32_t tag = 0);

    // Plays the clip once on the engine mixer bus (through the reverb) at `volumeScale` (0..16),
    // overlapping whatever is playing; `lowpassHz` above 0 plays it through a one-pole low-pass with that
    // corner. It is heard from the next buffer the device asks for: at its start, or, for a time-stamped
    // play, where the event's time falls.
    //
    // A `group` (any address that names one instrument, such as a drum pad's object; nullptr for none)
    // keeps that instrument's voices apart as the pool keeps a sample's: a group already ringing in
    // OneShotVoicesPerGroup voices fades out its own oldest one (5 ms) for the new play, and
    // StopOneShots fades out all of them.
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1.0f,
                     const void* group = nullptr, float lowpassHz = 0.0f);
    static constexpr int OneShotVoicesPerGroup = SamplePool::DefaultVoicesPerSample;
    // Fades out every one-shot voice of the group over `fadeSeconds` (1.5 ms to 1 s): a cymbal grabbed
    // by the hand. Returns how many voices were stopped.
    int StopOneShots(const void* group, float fadeSeconds);
    // One-shot voices of the group that sound (or are about to) and are not fading out, as far as this
    // thread knows.
    int RingingOneShots(const void* group) const;

    // The reverb on the engine mixer bus; off at the start. Switching crossfades over 5 ms; once off and
    // faded, the bus passes unchanged.
    void SetReverbEnabled(bool enabled);
    bool ReverbEnabled() const { return reverbEnabled; }

    // Makes the sample pool (1 to SamplePool::MaxStreams streams), releasing the previous one. The
    // pointer stays valid until the engine is destroyed; a released pool refuses everything.
    SamplePool* MakePool(int maxStreams);
    // The current pool, or nullptr before the first MakePool.
    SamplePool* Pool() const { return currentPool; }

    // Once per frame: takes back finished voices, frees what the audio thread has let go, writes the
    // captured sound and runs pool-load callbacks. RenderFrames does this itself. After the device's
    // first block it also asks, once, for real-time scheduling of the audio thread and logs what was
    // granted.
    void Update();

    // What the device's audio thread is scheduled at: empty until its first block has been seen (and
    // always headless).
    const std::string& AudioThreadPriority() const { return audioThreadPriority.description; }

    // Headless only: mixes `frames` output frames now, in blocks of BufferFrames(); commands given since the
    // last call take effect from the first frame. Then does what Update does.
    void RenderFrames(int frames);

    // Writes the rest of the capture and completes the file; later mixing is no longer written. True
    // when there was no capture to write or it was written completely.
    [[nodiscard]] bool FinishCapture();

    AudioStats Stats() const;
    // What the output's peak limiter has done so far. Any thread.
    const LimiterCounts& Limiting() const;
    // Voices sounding (including short fade-outs) as of the last mixed block. Any thread.
    int ActiveVoices() const;
    // Everything mixed so far, interleaved stereo, when capturing or keepMixed; empty otherwise. The
    // capture (here and in the capture file) is aligned with the mix: the output's fixed delay
    // (OutputDelayFrames) is taken out of it, so a sound placed at a frame is found at that frame, and the
    // last OutputDelayFrames frames mixed are still on their way to the output.
    const std::vector<float>& Captured() const { return captured; }
    void ClearCaptured() { captured.clear(); }

    // Registers an observer of the audio thread's blocks (nullptr removes it); it takes effect from the
    // next block.
    void SetRenderObserver(RenderObserver* observer);

private:
    friend class SamplePool;

    explicit AudioEngine(const AudioConfig& config);
    // The steps of construction, in order. Opens the configured output (a null device when it cannot
    // be opened) and takes its rate and buffer.
    void OpenOutput();
    // Makes the queues and the mixer for the rate, buffer and timing in use.
    void MakeMixer();
    // Opens the capture file, and the ring the mixed sound reaches it through, when one is wanted.
    void OpenCapture();
    void Start();

    // AudioRenderer, on the audio thread.
    void RenderAudio(float* stereo, int frames) override;

    // For the pool, on the main thread.
    std::shared_ptr<const AudioClip> LoadResolved(const std::filesystem::path& file,
                                                  std::string_view shownPath);
    // Queues a command; `tracked` commands start a voice whose end the audio thread will report. False
    // when the queue stays full.
    // Plays never wait; a control command may wait up to `waitMs` for room.
    bool Send(const AudioCommand& command, bool tracked, int waitMs = 0);
    bool WaitForAudioThread(const std::function<bool()>& done, int timeoutMs);
    void CollectEvents();
    void RetirePoolData(uint32_t generation, std::vector<std::shared_ptr<const AudioClip>> data);
    void WaitForPoolRelease(uint32_t generation);
    void FreeReleasedPoolData();
    void DrainCapture();
    void FinishBackgroundLoads();
    void StopBackgroundLoads();
    void SettleAudioThreadPriority();
    uint64_t StepFor(const AudioClip& clip) const;
    // Marks a play command with the current event time, if any.
    void Stamp(AudioCommand& command) const;
    // Fades out the one-shot voice of a hold token over `fadeFrames`.
    bool SendOneShotStop(uint32_t token, int fadeFrames);
    void ForgetGroupVoice(uint32_t token);

    AudioConfig config;
    int sampleRate = 48000;
    int bufferFrames = 128;
    bool hasOutput = false;
    AudioTiming timing = AudioTiming::NextBlock;

    // The queues are shared with the audio thread: each side uses only its own end.
    std::unique_ptr<SpscQueue<AudioCommand>> commands;
    std::unique_ptr<SpscQueue<AudioEvent>> events;
    std::unique_ptr<SpscQueue<float>> captureRing;  // interleaved stereo, whole frames only
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<AudioDevice> device;
    // The same device, for the audio thread's clock readings; fixed once the device has started.
    AudioDevice* clockDevice = nullptr;

    // Written by the main thread, read by the audio thread.
    std::atomic<RenderObserver*> observer{nullptr};
    std::atomic<bool> collecting{false};
    // Written by the audio thread, read by the main thread.
    std::atomic<uint64_t> captureLost{0};
    std::atomic<uint64_t> blocksRendered{0};
    std::atomic<uint64_t> lateCallbacks{0};
    // Set once by the audio thread in its first block: its handle, published by the flag.
    std::thread::native_handle_type audioThread{};
    std::atomic<bool> audioThreadKnown{false};

    // Main thread only.
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clipCache;
    std::vector<std::shared_ptr<const AudioClip>> holds;  // by hold token: clips that a voice may still read
    std::vector<const void*> holdGroups;                  // by hold token: the group of its voice, if any
    // Per group, the hold tokens of its voices that ring and are not fading out, oldest first.
    std::unordered_map<const void*, std::vector<uint32_t>> groupVoices;
    std::vector<uint32_t> freeHolds;
    uint64_t outstanding = 0;  // tracked commands whose end event has not come back yet
    std::vector<std::unique_ptr<SamplePool>> pools;
    SamplePool* currentPool = nullptr;
    uint32_t poolGeneration = 0;
    struct RetiredPool {
        uint32_t generation;
        std::vector<std::shared_ptr<const AudioClip>> data;
    };
    std::vector<RetiredPool> retiredPools;
    int32_t nextSampleId = 1;
    int32_t nextStreamId = 1;
    bool reverbEnabled = false;
    std::unique_ptr<WavWriter> captureFile;
    bool captureOk = true;
    std::vector<float> captured;
    size_t captureSkip = 0;  // samples at the start of the capture still to leave out: the output's delay
    std::vector<float> drainBuffer;
    std::vector<float> headlessBuffer;
    std::optional<std::chrono::steady_clock::time_point> eventTime;
    std::optional<int64_t> playFrame;
    uint32_t playTag = 0;
    // A background load: the worker fills `clips` and `errors` and then sets `finished`; the main thread
    // reads them only after that (or after joining the worker).
    struct BackgroundLoad {
        std::vector<std::string> shown;
        std::vector<std::filesystem::path> files;  // empty: nothing to decode (cached, or refused)
        std::vector<std::shared_ptr<const AudioClip>> clips;
        std::vector<std::string> errors;
        ClipsLoaded done;
        uint64_t startedAtUpdate = 0;
        std::atomic<bool> finished{false};
        std::thread worker;
    };
    std::vector<std::unique_ptr<BackgroundLoad>> backgroundLoads;
    std::atomic<bool> stopBackground{false};  // read by the workers
    uint64_t updates = 0;
    AudioStats stats;
    bool warnedRenderWithDevice = false;
    uint64_t lastLoggedCaptureLoss = 0;
    uint64_t eventCapacity = 0;
    bool priorityRequested = false;
    ThreadPriority audioThreadPriority;
};

}  // namespace engine
