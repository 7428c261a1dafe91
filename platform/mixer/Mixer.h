// The audio thread's half of the engine: it takes commands from the main thread, keeps the playing
// voices, mixes them into the two buses (one-shots through the reverb, pool streams dry) and reports
// finished voices back. Everything it needs is allocated when it is made; Render never locks,
// allocates, frees, logs or does I/O.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/mixer/AudioCommands.h"
#include "platform/mixer/AudioDevice.h"
#include "platform/mixer/DeviceClock.h"
#include "platform/mixer/MixKernels.h"
#include "platform/mixer/PeakLimiter.h"
#include "platform/mixer/Reverb.h"
#include "platform/mixer/SpscQueue.h"

namespace engine {

class Mixer {
public:
    struct Limits {
        int oneShotVoices = 128;    // voices on the reverb bus; the oldest is stolen when all play
        int poolSlots = 256;        // slots addressed by the main thread's pool
        int fadeVoices = 80;        // voices that finish the fade-out of stopped and stolen sounds
        int maxBlockFrames = 1024;  // largest block mixed at once; longer requests are split
        // The gain of the mixed sound before the peak limiter: the headroom that lets several loud hits
        // sound together without reaching it.
        float headroom = 1.0f;
        // The peak limiter's look-ahead, in frames: the output runs this far behind the mix, so that the
        // limiter can ease its gain down before a peak instead of jumping at it. 0: no delay, and the
        // gain drops at once.
        int lookAheadFrames = 0;
    };

    // Where a play starts inside the block that first hears of it.
    struct Timing {
        // Plays that carry their event time start at the frame where that time plus `delayFrames`
        // falls on the device clock; off, or for plays without a time, they start with the block.
        bool stamped = false;
        int delayFrames = 128;  // the fixed delay: one device block
        int blockFrames = 128;  // the device's usual block, for the clock's filter
        // A device that keeps a frame clock of its own (a sound server's) places the event times on it
        // exactly, instead of the smoothed device clock; it must outlive the mixer's Render calls.
        const AudioDevice* frameClock = nullptr;
    };

    // Main thread, before any Render.
    Mixer(int sampleRate, const Limits& limits, SpscQueue<AudioCommand>& commands,
          SpscQueue<AudioEvent>& events, const Timing& timing);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Audio thread (or the main thread in headless mode, where it is the only thread that mixes):
    // applies every queued command, then writes `frames` interleaved stereo frames to `out`. A device
    // passes the steady-clock time (nanoseconds) at which it asked for the block; headless rendering
    // passes none, and every sound starts with the block.
    void Render(float* out, int frames);
    void Render(float* out, int frames, int64_t callbackTimeNs);

    // Audio thread, as Render: applies the queued commands without mixing. Headless mode uses this to
    // make room in a full command queue.
    void DrainCommands();

    // Any thread: figures published by the audio thread at the end of each Render.
    int ActiveVoices() const { return activeVoices.load(std::memory_order_relaxed); }
    // The highest pool generation whose streams have all fallen silent since its release command.
    uint32_t ReleasedPoolGeneration() const { return releasedGeneration.load(std::memory_order_acquire); }
    uint64_t OneShotsStolen() const { return oneShotsStolen.load(std::memory_order_relaxed); }
    // Voices that had to stop without a fade because every fade voice was busy.
    uint64_t VoicesCut() const { return voicesCut.load(std::memory_order_relaxed); }

    // Audio thread, before Render: the fixed delay of stamped plays, for a device whose buffer changed.
    void SetDelayFrames(int frames) {
        if (frames > 0) timing.delayFrames = frames;
    }

    // Audio thread, after Render: the steady-clock time at which the next block is due by the device
    // clock (0 before the first timed block). A block that ends later than this was late.
    int64_t NextBlockDueNs() const;
    // Any thread: timed plays that reached the mixer after their place had passed and started with the
    // block instead, and the times the device clock started afresh after a jump.
    uint64_t LateStarts() const { return lateStarts.load(std::memory_order_relaxed); }
    uint64_t ClockRestarts() const { return clockRestarts.load(std::memory_order_relaxed); }

    // Main thread (the queue's one consumer): the place of the next tagged play or metronome start that
    // has begun, oldest first; false when none is waiting.
    bool PopPlacement(VoicePlacement& placement) { return placements.TryPop(placement); }
    // Any thread: output frames mixed so far, as of the end of the last Render.
    int64_t FramesMixed() const { return framesMixed.load(std::memory_order_acquire); }

    // Beat k of a metronome started at frame `origin` sounds at origin + k * 60 * rate / bpm, rounded
    // down: computed from the beat count, never by adding up beat lengths, so no error accumulates.
    static int64_t BeatFrame(int64_t origin, int64_t beat, int sampleRate, int bpm) {
        return origin + beat * 60 * static_cast<int64_t>(sampleRate) / bpm;
    }

    int FadeFrames() const { return fadeFrames; }
    // The fixed delay, in frames, from the mix to the output: the peak limiter's look-ahead. Every sound,
    // and the metronome, comes out this much after the frame it starts at in the mix; placements
    // (PopPlacement) and plays at a frame (AudioCommand::atFrame) are frames of the mix, so that they
    // keep their distances to each other exactly.
    int OutputDelayFrames() const { return limiter.LookAheadFrames(); }
    // Any thread: what the output's peak limiter has done so far.
    const LimiterCounts& Limiting() const { return limiter.Counts(); }
    int VolumeRampFrames() const { return rampFrames; }

private:
    struct Voice {
        const int16_t* data = nullptr;
        float scale = 0.0f;  // the value of one step of `data`: the gains are multiplied by it as it mixes
        uint32_t frames = 0;
        uint8_t channels = 0;
        bool pool = false;       // a pool stream (dry bus) rather than a one-shot (reverb bus)
        bool stopping = false;   // fading to silence; ends when the ramp does
        bool started = false;    // has produced at least one frame
        bool releasing = false;  // belongs to a released pool and holds its release back
        int32_t loopsLeft = 0;   // -1 forever
        uint64_t position = 0;   // 32.32 fixed-point source frame
        uint64_t step = 0;
        float gainLeft = 0.0f, gainRight = 0.0f;
        float deltaLeft = 0.0f, deltaRight = 0.0f;
        float targetLeft = 0.0f, targetRight = 0.0f;
        int32_t rampLeft = 0;  // frames left in the current gain ramp
        uint32_t id = 0;       // hold token (one-shot) or stream id (pool)
        int32_t slot = 0;      // pool slot, for the StreamEnded event
        uint64_t order = 0;    // start order, for stealing the oldest one-shot
        int32_t delay = 0;     // silent frames before the first sample: a time-stamped start
        float lowpass = 0.0f;  // one-pole low-pass coefficient; 0: the voice is mixed unfiltered
        float lowLeft = 0.0f, lowRight = 0.0f;  // the low-pass's state
    };

    // Voices gathered to be summed in one pass.
    struct Batch {
        int count = 0;
        int voices[MixGroupMax];
        const int16_t* sources[MixGroupMax];
        float left[MixGroupMax];
        float right[MixGroupMax];
    };

    void Mix(float* out, int frames);
    // Mixes every playing voice into one sub-block of `frames` frames: pool streams straight into
    // `block`, one-shots into the reverb bus. Returns whether any one-shot played (and so whether the
    // reverb bus holds this sub-block's input). Audio thread.
    bool MixVoices(float* block, int frames);
    // Adds a plain voice (see Plain) to its bus's batch for its channel count, first summing the
    // other channel count's batch so that voices reach the bus in list order.
    void Gather(Batch* busBatches, int index, float* bus, int frames);
    // Sums a batch's voices into `bus` and moves each on by `frames`; the batch is empty afterwards.
    void Flush(Batch& batch, float* bus, int channels, int frames);
    // The output stage of a sub-block: the reverb's return, the headroom, the limiter, the clamp.
    void FinishBlock(float* block, int frames, bool anyOneShot);
    // Whether a voice plays all of the next `frames` frames straight from its clip at steady gains.
    static bool Plain(const Voice& v, int frames);
    // Adds the metronome's clicks to `frames` frames of `out` that start at output frame `first`.
    void MixClicks(float* out, int frames, int64_t first);
    void SetMetronome(const AudioCommand& command);
    void Report(uint32_t tag, int64_t frame);
    void Apply(const AudioCommand& command);
    // The steps of Apply, one a command; audio thread.
    // A free one-shot voice, or the oldest playing one, retired to make room.
    int TakeOneShotVoice();
    void StopOneShot(const AudioCommand& command);
    // The voice of a pool slot, or -1 for a slot the pool does not have.
    int PoolVoice(int slot) const;
    void PlayStream(const AudioCommand& command);
    void StopStream(const AudioCommand& command);
    void SetStreamVolume(const AudioCommand& command);
    void ReleasePool(uint32_t generation);
    int32_t StartDelay(const AudioCommand& command);
    void StartVoice(int index, const AudioCommand& command, bool pool);
    bool MixVoice(Voice& voice, float* out, int frames);
    // The steps of MixVoice. The gains of a chunk, per 16-bit step of the clip.
    struct Gains {
        float left, right, deltaLeft, deltaRight;
    };
    // Mixes the next run of the voice (at most `most` frames) with one kernel call and moves the voice
    // on; returns the frames mixed.
    static int MixChunk(Voice& v, float* out, int most, bool ramping);
    // A run at the recorded rate from a whole source frame, up to the clip's end.
    static int MixStraight(Voice& v, float* out, int most, const Gains& gains, bool ramping);
    // One frame from the clip's last source frame.
    static void MixLastFrame(Voice& v, float* out, const Gains& gains);
    // Moves the voice's gain ramp on by `frames`; false when the ramp ended a stopping voice.
    static bool AdvanceRamp(Voice& v, int frames);
    // Brings a voice past its clip's end back round its loop; false when no loop is left.
    static bool Rewind(Voice& v);
    // As MixVoice, through the voice's low-pass.
    bool MixFiltered(Voice& voice, float* out, int frames);
    void Prefetch(const Voice& voice, int frames);
    // Stops a voice with a fade (`fadeLength` frames, 0 for the usual short fade), freeing its index at
    // once: the sound moves to a fade voice. A voice that has not made a sound yet simply ends.
    void Retire(int index, int fadeLength = 0);
    void Finish(int index);
    void Activate(int index);
    void Deactivate(int index);
    int TakeFadeVoice();
    void CheckRelease();

    // Fixed at construction.
    SpscQueue<AudioCommand>& commands;
    SpscQueue<AudioEvent>& events;
    int oneShotCount;
    int poolBase;
    int fadeBase;
    int maxBlock;
    float headroom;
    int fadeFrames;
    int rampFrames;
    Timing timing;

    // Read and written only on the audio thread.
    std::vector<Voice> voices;
    std::vector<int32_t> listIndex;  // each voice's place in `active`, or -1
    std::vector<int32_t> active;     // indices of the voices that play
    int activeCount = 0;
    std::vector<int32_t> freeOneShots;
    int freeOneShotCount = 0;
    std::vector<int32_t> freeFades;
    int freeFadeCount = 0;
    std::vector<float> reverbBus;
    std::vector<float> voiceBus;  // one filtered voice, before it joins its bus
    int endedAt = 0;              // the frames of the block that the voice MixVoice last ended filled
    Reverb reverb;
    PeakLimiter limiter;
    uint64_t nextOrder = 0;
    int releasingAlive = 0;
    uint32_t pendingRelease = 0;
    uint32_t lastAcknowledged = 0;
    uint64_t lostEvents = 0;
    DeviceClock clock;
    int64_t blockStart = 0;  // the output frame that the block being rendered starts at
    int blockLength = 0;
    bool clockRunning = false;  // the current block came with a callback time
    int64_t callbackNs = 0;     // and that time

    // The metronome, audio thread only. Its two clicks are made at construction: a short decaying tone,
    // higher and louder on the first beat of a bar.
    struct Metronome {
        bool on = false;
        int bpm = 120;
        int beats = 4;
        float level = 0.7f;
        int64_t origin = 0;  // the frame of beat 0
        int64_t beat = 0;    // the next beat to sound, counted from origin
        int barStart = 0;    // the place in its bar of beat 0
        int clickAt = -1;    // frames into the sounding click, or -1
        bool accent = false;
    };
    Metronome metronome;
    int sampleRate;
    std::vector<float> accentClick, beatClick;
    SpscQueue<VoicePlacement> placements{1024};

    // Written by the audio thread, read by any thread.
    std::atomic<int> activeVoices{0};
    std::atomic<uint32_t> releasedGeneration{0};
    std::atomic<uint64_t> oneShotsStolen{0};
    std::atomic<uint64_t> voicesCut{0};
    std::atomic<uint64_t> lateStarts{0};
    std::atomic<uint64_t> clockRestarts{0};
    std::atomic<int64_t> framesMixed{0};
};

}  // namespace engine
