#include "kits/PadLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The fractional part of the golden ratio: adding it again and again spreads the shares of a zone evenly.
constexpr double kSpreadStep = 0.6180339887498949;

}  // namespace

PadLayers::PadLayers(std::vector<std::size_t> layerTakes) : takes(std::move(layerTakes)) {
    for (std::size_t& n : takes) n = std::max<std::size_t>(1, n);
}

PadLayers::Voice PadLayers::Choose(int velocity) {
    Voice voice;
    if (takes.empty()) return voice;
    const int v = std::clamp(velocity, 1, 127);
    const bool again = std::abs(v - lastVelocity) <= kSameVelocity;
    lastVelocity = v;
    const auto count = static_cast<int>(takes.size());

    // The layer nearest the strike's place, spread across the zone around each midpoint.
    const double place = (count - 1) * static_cast<double>(v - 1) / 126.0;
    const auto lower = static_cast<int>(std::floor(place));
    const double fraction = place - lower;
    int layer = lower;
    if (fraction >= 0.5 + kZone) {
        layer = lower + 1;
    } else if (fraction > 0.5 - kZone) {
        spread += kSpreadStep;
        spread -= std::floor(spread);
        if (spread < (fraction - (0.5 - kZone)) / (2 * kZone)) layer = lower + 1;
    }
    layer = std::min(layer, count - 1);

    const auto own = static_cast<int>(takes[static_cast<std::size_t>(layer)]);
    // Its own takes, or its neighbours: a pad of two layers alternates between the two.
    const int turns = own > 1 ? std::min(own, kTurns) : std::min(count, kTurns);
    turn = again && turns > 1 ? (turn + 1) % turns : 0;
    if (own > 1) {
        voice.take = static_cast<std::size_t>(turn);
    } else if (turn > 0) {
        const int shift = turn == 1 ? -1 : 1;
        layer = layer + shift >= 0 && layer + shift < count ? layer + shift : layer - shift;
        layer = std::clamp(layer, 0, count - 1);
        voice.take = 0;
    }
    voice.layer = static_cast<std::size_t>(layer);
    voice.take = std::min(voice.take, takes[voice.layer] - 1);
    // The spread across a zone may have undone the alternation: then the other neighbour, or take.
    if (again && voice.layer == last.layer && voice.take == last.take) {
        if (takes[voice.layer] > 1)
            voice.take = (voice.take + 1) % takes[voice.layer];
        else if (count > 1)
            voice.layer = voice.layer + 1 < takes.size() ? voice.layer + 1 : voice.layer - 1;
        voice.take = std::min(voice.take, takes[voice.layer] - 1);
    }
    last = voice;
    return voice;
}

void PadLayers::Restart() {
    last = Voice{};
    lastVelocity = -1000;
    turn = 0;
    spread = 0.0;
}

std::vector<std::size_t> PadSound::Takes() const {
    std::vector<std::size_t> counts;
    for (const auto& layer : samples) counts.push_back(layer.size());
    return counts;
}

bool PadSound::Layered() const {
    if (samples.empty() || (samples.size() == 1 && samples[0].size() < 2)) return false;
    for (const auto& layer : samples) {
        if (layer.empty()) return false;
        for (std::int32_t id : layer)
            if (id <= 0) return false;
    }
    return true;
}
