/*
 * Keeps the metronome's settings in static fields and hands them to the transport as one set
 * through Apply. A setter clamps its value, returns early if nothing changes, applies it only
 * while the clicks run and saves it either way, so a value changed while stopped reaches the
 * transport with the next Start.
 */
#include "core/Metronome.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Transport.h"
#include "platform/runtime/UserSettings.h"
#include "platform/scene/SceneContext.h"

void Metronome::Load(const engine::SceneContext& context) {
    // Once a run: the command line's tempo, set after the first load, stays.
    if (loaded) return;
    loaded = true;
    tempo = std::clamp<int>(engine::UserSettings::GetInt(context, kTempoKey, 120), kMinTempo, kMaxTempo);
    beats = std::clamp<int>(engine::UserSettings::GetInt(context, kBeatsKey, 4), kMinBeats, kMaxBeats);
    level = std::clamp<int>(engine::UserSettings::GetInt(context, kLevelKey, 7), 1, kLevels);
}

void Metronome::Save(const engine::SceneContext& context) {
    (void)engine::UserSettings::SetInt(context, kTempoKey, tempo);
    (void)engine::UserSettings::SetInt(context, kBeatsKey, beats);
    (void)engine::UserSettings::SetInt(context, kLevelKey, level);
    (void)engine::UserSettings::Save(context);
}

void Metronome::Apply(const engine::SceneContext& context, bool restart, uint32_t tag) {
    // Level 7 goes out as 0.7; without the cast to float, integer division would give 0 for every
    // level below 10.
    engine::Transport(context.mixer)
        .SetMetronome(running, tempo, beats, static_cast<float>(level) / kLevels, restart, tag);
}

void Metronome::Start(const engine::SceneContext& context, uint32_t tag) {
    running = true;
    Apply(context, true, tag);
}

void Metronome::Stop(const engine::SceneContext& context) {
    running = false;
    Apply(context, false);
}

void Metronome::SetTempo(const engine::SceneContext& context, int bpm) {
    const int clamped = std::clamp(bpm, kMinTempo, kMaxTempo);
    if (clamped == tempo) return;
    tempo = clamped;
    if (running) Apply(context, false);
    Save(context);
}

void Metronome::SetBeats(const engine::SceneContext& context, int count) {
    const int clamped = std::clamp(count, kMinBeats, kMaxBeats);
    if (clamped == beats) return;
    beats = clamped;
    if (running) Apply(context, false);
    Save(context);
}

void Metronome::SetLevel(const engine::SceneContext& context, int steps) {
    const int clamped = std::clamp(steps, 1, kLevels);
    if (clamped == level) return;
    level = clamped;
    if (running) Apply(context, false);
    Save(context);
}

void Metronome::Tap(const engine::SceneContext& context, double seconds) {
    // A time equal to or earlier than the last tap also clears the list, which keeps the interval
    // below greater than zero.
    if (!taps.empty() && (seconds - taps.back() > 2.0 || seconds <= taps.back())) taps.clear();
    taps.push_back(seconds);
    if (taps.size() > 4) taps.erase(taps.begin());
    if (taps.size() < 4) return;
    // Taps at 0, 0.5, 1.0 and 1.5 s give 1.5 / 3 = 0.5 s, so 60 / 0.5 = 120 beats a minute.
    const double interval = (taps.back() - taps.front()) / 3.0;
    if (interval > 0) SetTempo(context, static_cast<int>(std::lround(60.0 / interval)));
}

// Sets the field directly because SetTempo would save it. Load has to come first, or its one
// effective call would overwrite this tempo.
void Metronome::StartForRun(const engine::SceneContext& context, int bpm) {
    tempo = std::clamp(bpm, kMinTempo, kMaxTempo);
    Start(context);
}
