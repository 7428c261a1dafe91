// The messages between the main thread and the audio thread. Both are plain values copied through the
// lock-free queues; the sample data they point to is kept alive by the main thread until the audio
// thread says it is done with it.
#pragma once

#include <cstdint>

namespace engine {

enum class AudioCommandType : uint8_t {
    PlayOneShot,      // start a voice on the reverb bus; `id` is the main thread's hold token
    StopOneShot,      // fade out the one-shot voice of hold token `id` over `fadeFrames`, if it still plays
    PlayStream,       // start a pool stream in pool slot `slot`; `id` is the stream id
    StopStream,       // fade out the stream `id` if it still plays in `slot`
    SetStreamVolume,  // ramp the stream `id` in `slot` to `left`/`right`
    ReleasePool,      // fade out every pool stream; acknowledge `generation` once none is left
    SetReverb,        // switch the reverb on or off (`enabled`)
    SetMetronome,     // the click: on or off (`enabled`), tempo `id` BPM, `slot` beats a bar, level `left`;
                      // `generation` 1 starts its bar afresh with this block, 0 keeps the next beat's place
};

struct AudioCommand {
    AudioCommandType type = AudioCommandType::PlayOneShot;
    bool enabled = false;
    uint8_t channels = 0;
    int32_t slot = 0;
    uint32_t id = 0;
    uint32_t generation = 0;
    int32_t loops = 0;  // 0 once, n more times, -1 forever
    uint32_t frames = 0;
    const int16_t* data = nullptr;  // 16-bit PCM
    float scale = 0.0f;             // the value of one step of `data` (AudioClip::Scale)
    uint64_t step = 0;              // source frames per output frame, 32.32 fixed point
    float left = 0.0f;
    float right = 0.0f;
    // Plays only: the corner of a one-pole low-pass the voice goes through, in Hz; 0 for none. A softer
    // strike sounds darker.
    float lowpassHz = 0.0f;
    // Stops, and plays that take over a busy pool slot: the fade-out of the sound that makes way, in
    // frames; 0 is the mixer's usual short fade.
    int32_t fadeFrames = 0;
    // Plays only: when the input event that caused the play arrived (steady clock, nanoseconds), for a
    // start placed at that moment plus the fixed delay. Without it the sound starts with the next block.
    bool timed = false;
    int64_t eventTimeNs = 0;
    // Plays only: the output frame to start at, counted from the first frame mixed; below 0 for none. A
    // place already passed starts with the block. Takes precedence over the event time.
    int64_t atFrame = -1;
    // Nonzero: the mixer reports the output frame where the sound (or the metronome's new bar) starts, as
    // a VoicePlacement carrying this tag.
    uint32_t tag = 0;
};

// Where a tagged play started: the output frame of its first sample, counted from the first frame mixed.
struct VoicePlacement {
    uint32_t tag = 0;
    int64_t frame = 0;
};

enum class AudioEventType : uint8_t {
    OneShotEnded,  // the voice for hold token `id` is gone; its clip may be let go
    StreamEnded,   // the stream `id` that played in pool slot `slot` is gone
};

struct AudioEvent {
    AudioEventType type = AudioEventType::OneShotEnded;
    int32_t slot = 0;
    uint32_t id = 0;
};

}  // namespace engine
