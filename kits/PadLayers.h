// How a pad's velocity layers sound a strike. A pad has up to four layers, softest first, each with one or
// more takes (recordings of the same strength), all matched to one loudness: the velocity curve sets a
// strike's level and the layer its tone. A strike's velocity places it on a scale from the softest layer
// (velocity 1) to the hardest (127) and sounds the layer nearest that place. Around the middle between two
// layers the choice is spread: across the crossfade zone the upper layer's share of the strikes rises
// smoothly from none to all (in a fixed, evenly spread order), so the tone changes without a step from one
// velocity to the next; the velocity's low-pass (VelocityLowpassHz) moves it continuously within a layer.
// A strike is one recording, never two mixed: two takes of a drum played together comb-filter each other.
//
// Successive strikes at about the same velocity alternate: with takes of their own, the next take; where a
// layer has a single take, a neighbouring layer (one below, then one above, reflected at the ends of the
// scale), level-matched like every layer, serves as the alternate. No two successive strikes at one
// velocity sound the same recording unless the pad has a single one; a strike at another velocity starts
// the alternation afresh.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PadLayers {
public:
    struct Voice {
        std::size_t layer = 0;
        std::size_t take = 0;
    };

    // Strikes closer than this in velocity count as one velocity for the alternation.
    static constexpr int kSameVelocity = 6;
    // How many alternates a layer cycles through (its own takes, up to this many, or its neighbours).
    static constexpr int kTurns = 3;
    // Half the width of the crossfade zone between two layers, in layers.
    static constexpr double kZone = 0.2;

    // `takes` holds, per layer softest first, its number of takes (0 counts as 1).
    explicit PadLayers(std::vector<std::size_t> takes = {});

    std::size_t Layers() const { return takes.size(); }

    // The recording a strike at `velocity` (clamped to 1..127) sounds; advances the alternation. Without
    // layers, layer 0 take 0.
    Voice Choose(int velocity);
    // Forgets the strikes so far: the next choice is the one a new pad's would be.
    void Restart();

private:
    std::vector<std::size_t> takes;
    Voice last;
    int lastVelocity = -1000;
    int turn = 0;
    double spread = 0.0;  // the crossfade zones' running share, in [0, 1)
};

// The samples of one pad's layers in the low-latency pool: per layer softest first, per take, the sample
// id (0 where a file could not be loaded), and the choice of layers for each strike.
struct PadSound {
    std::vector<std::vector<std::int32_t>> samples;
    PadLayers layers;
    uint64_t takesStarted = 0;  // TakeRecorder::Starts() when `layers` last started afresh

    // Whether the layers are in place: more than one layer, or takes, every one loaded.
    bool Layered() const;
    // The per-layer take counts, for a choice of layers of its own (a take's playback).
    std::vector<std::size_t> Takes() const;
    // The sample id of a chosen voice.
    std::int32_t Sample(const PadLayers::Voice& voice) const { return samples[voice.layer][voice.take]; }
};
