// The room reverb on the engine mixer bus.
#include "platform/mixer/Reverb.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Delay lengths in samples at 44.1 kHz, mutually prime so that the combs' echoes do not line up
// into audible repetition; they are scaled to the actual rate.
constexpr int CombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int AllpassTuning[4] = {556, 441, 341, 225};
constexpr int StereoSpread = 23;

// The input is attenuated before the combs because eight of them in parallel with high feedback add up
// to a large gain.
constexpr float InputGain = 0.015f;
constexpr float AllpassFeedback = 0.5f;

int Scaled(int samplesAt44k, int sampleRate) {
    return std::max(1, static_cast<int>(std::lround(samplesAt44k * (sampleRate / 44100.0))));
}

}  // namespace

Reverb::Reverb(int sampleRate) {
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch * StereoSpread;
        for (int i = 0; i < CombCount; ++i)
            combs[ch][i].line.assign(Scaled(CombTuning[i] + spread, sampleRate), 0.0f);
        for (int i = 0; i < AllpassCount; ++i)
            allpasses[ch][i].line.assign(Scaled(AllpassTuning[i] + spread, sampleRate), 0.0f);
    }
    // A medium room: about 1.2 s to fall by 60 dB, the highs dying faster than the lows as they do off
    // real walls, and the tail about 10 dB below the dry sound, so that drums keep their punch.
    feedback = 0.868f;
    damp = 0.25f;
    wet = 0.5f;
    // Five milliseconds: long enough to be inaudible as a step, short enough to feel immediate.
    fadeFrames = std::max(1, sampleRate / 200);
}

void Reverb::Clear() {
    for (auto& side : combs)
        for (auto& c : side) {
            std::fill(c.line.begin(), c.line.end(), 0.0f);
            c.store = 0.0f;
        }
    for (auto& side : allpasses)
        for (auto& a : side) std::fill(a.line.begin(), a.line.end(), 0.0f);
    dirty = false;
}

void Reverb::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    if (on && mix <= 0.0f && dirty) Clear();
    mixStep = (on ? 1.0f : -1.0f) / static_cast<float>(fadeFrames);
}

void Reverb::Process(float* stereo, int frames) {
    if (!enabled && mix <= 0.0f) return;
    dirty = true;
    for (int f = 0; f < frames; ++f) {
        float& left = stereo[2 * f];
        float& right = stereo[2 * f + 1];
        const float input = (left + right) * InputGain;
        float out[2];
        for (int ch = 0; ch < 2; ++ch) {
            float acc = 0.0f;
            for (auto& c : combs[ch]) {
                const float delayed = c.line[c.index];
                c.store = delayed * (1.0f - damp) + c.store * damp;
                c.line[c.index] = input + c.store * feedback;
                if (++c.index == static_cast<int>(c.line.size())) c.index = 0;
                acc += delayed;
            }
            for (auto& a : allpasses[ch]) {
                const float delayed = a.line[a.index];
                a.line[a.index] = acc + delayed * AllpassFeedback;
                acc = delayed - acc;
                if (++a.index == static_cast<int>(a.line.size())) a.index = 0;
            }
            out[ch] = acc;
        }
        if (mixStep != 0.0f) {
            mix += mixStep;
            if (mix >= 1.0f || mix <= 0.0f) {
                mix = std::clamp(mix, 0.0f, 1.0f);
                mixStep = 0.0f;
            }
        }
        const float gain = wet * mix;
        left += out[0] * gain;
        right += out[1] * gain;
        if (!enabled && mix <= 0.0f) return;  // Faded out: the rest of the block stays as it is.
    }
}

}  // namespace engine
