// The room reverb on the engine mixer bus: eight parallel low-pass feedback combs per channel feeding
// four series all-passes, with the right channel's delays slightly longer for a wide stereo image.
#pragma once

#include <vector>

namespace engine {

class Reverb {
public:
    // Allocates every delay line for the given output rate. Main thread, before the audio starts.
    explicit Reverb(int sampleRate);
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;

    // Audio thread. Switching starts a short crossfade of the wet signal, so neither direction clicks.
    // Switching on from fully off starts from a silent room.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled; }
    // True while the reverb adds anything to the signal: enabled or still fading out.
    bool Audible() const { return mix > 0.0f || enabled; }

    // Audio thread: processes interleaved stereo in place. Once off and faded out it returns at once
    // and leaves the samples exactly as they were.
    void Process(float* stereo, int frames);

    // Crossfade length in frames.
    int FadeFrames() const { return fadeFrames; }

private:
    struct Comb {
        std::vector<float> line;
        int index = 0;
        float store = 0.0f;
    };
    struct Allpass {
        std::vector<float> line;
        int index = 0;
    };
    static constexpr int CombCount = 8;
    static constexpr int AllpassCount = 4;

    void Clear();

    // Everything below is touched only by the audio thread once the reverb is running.
    Comb combs[2][CombCount];
    Allpass allpasses[2][AllpassCount];
    float feedback;
    float damp;
    float wet;
    int fadeFrames;
    float mix = 0.0f;      // 0 dry .. 1 full wet level
    float mixStep = 0.0f;  // per frame, while fading
    bool enabled = false;
    bool dirty = false;  // the delay lines hold sound from an earlier use
};

}  // namespace engine
