#include "core/Metronome.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Transport.h"
#include "platform/runtime/UserSettings.h"

void Metronome::Load() {
    // Once a run: the command line's tempo, set after the first load, stays.
    if (loaded) return;
    loaded = true;
    tempo = std::clamp<int>(engine::UserSettings::GetInt(kTempoKey, 120), kMinTempo, kMaxTempo);
    beats = std::clamp<int>(engine::UserSettings::GetInt(kBeatsKey, 4), kMinBeats, kMaxBeats);
    level = std::clamp<int>(engine::UserSettings::GetInt(kLevelKey, 7), 1, kLevels);
}

void Metronome::Save() {
    (void)engine::UserSettings::SetInt(kTempoKey, tempo);
    (void)engine::UserSettings::SetInt(kBeatsKey, beats);
    (void)engine::UserSettings::SetInt(kLevelKey, level);
    (void)engine::UserSettings::Save();
}

void Metronome::Apply(bool restart, uint32_t tag) {
    engine::Transport::Running().SetMetronome(running, tempo, beats, static_cast<float>(level) / kLevels,
                                              restart, tag);
}

void Metronome::Start(uint32_t tag) {
    running = true;
    Apply(true, tag);
}

void Metronome::Stop() {
    running = false;
    Apply(false);
}

void Metronome::SetTempo(int bpm) {
    const int clamped = std::clamp(bpm, kMinTempo, kMaxTempo);
    if (clamped == tempo) return;
    tempo = clamped;
    if (running) Apply(false);
    Save();
}

void Metronome::SetBeats(int count) {
    const int clamped = std::clamp(count, kMinBeats, kMaxBeats);
    if (clamped == beats) return;
    beats = clamped;
    if (running) Apply(false);
    Save();
}

void Metronome::SetLevel(int steps) {
    const int clamped = std::clamp(steps, 1, kLevels);
    if (clamped == level) return;
    level = clamped;
    if (running) Apply(false);
    Save();
}

void Metronome::Tap(double seconds) {
    if (!taps.empty() && (seconds - taps.back() > 2.0 || seconds <= taps.back())) taps.clear();
    taps.push_back(seconds);
    if (taps.size() > 4) taps.erase(taps.begin());
    if (taps.size() < 4) return;
    const double interval = (taps.back() - taps.front()) / 3.0;
    if (interval > 0) SetTempo(static_cast<int>(std::lround(60.0 / interval)));
}

void Metronome::StartForRun(int bpm) {
    tempo = std::clamp(bpm, kMinTempo, kMaxTempo);
    Start();
}
