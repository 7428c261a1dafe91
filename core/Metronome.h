// The metronome: its tempo (40 to 240 beats a minute), beats a bar (2 to 7, the first accented), level
// and whether it clicks. The clicks themselves are the mixer's, scheduled on the audio clock to the
// sample (see AudioEngine::SetMetronome); this keeps the settings, remembers them under keys of their own
// and taps the tempo. The settings are process-wide; the store they are remembered in and the mixer that
// clicks are those of the scene context each call is given (the calling component's). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {
struct SceneContext;
}

class Metronome {
public:
    static constexpr int kMinTempo = 40;
    static constexpr int kMaxTempo = 240;
    static constexpr int kMinBeats = 2;
    static constexpr int kMaxBeats = 7;
    static constexpr int kLevels = 10;  // level steps, 1..10 (tenths of the click's full level)

    // The settings keys.
    static constexpr const char* kTempoKey = "MetronomeTempo";
    static constexpr const char* kBeatsKey = "MetronomeBeats";
    static constexpr const char* kLevelKey = "MetronomeLevel";

    // Reads the remembered tempo, beats and level (defaults 120, 4 and 7), once a run; a value out of
    // range is brought into it.
    static void Load(const engine::SceneContext& context);
    // Stores the three values and commits.
    static void Save(const engine::SceneContext& context);

    static bool Running() { return running; }
    static int Tempo() { return tempo; }
    static int Beats() { return beats; }
    static int Level() { return level; }

    // Starts (a bar from the next block) or stops the clicks. `tag` asks the mixer to report the frame
    // where the bar starts.
    static void Start(const engine::SceneContext& context, uint32_t tag = 0);
    static void Stop(const engine::SceneContext& context);
    // Each change is heard at once while running and remembered; out-of-range values are clamped.
    static void SetTempo(const engine::SceneContext& context, int bpm);
    static void SetBeats(const engine::SceneContext& context, int count);
    static void SetLevel(const engine::SceneContext& context, int steps);
    // A tap at `seconds` (any steady clock): from the fourth tap on, the tempo is that of the last four
    // (three intervals); a pause longer than two seconds starts counting afresh.
    static void Tap(const engine::SceneContext& context, double seconds);

    // The tempo of a run given on the command line: clicks from the start, nothing stored.
    static void StartForRun(const engine::SceneContext& context, int bpm);

private:
    static void Apply(const engine::SceneContext& context, bool restart, uint32_t tag = 0);

    static inline bool loaded = false;
    static inline bool running = false;
    static inline int tempo = 120;
    static inline int beats = 4;
    static inline int level = 7;
    static inline std::vector<double> taps;
};
