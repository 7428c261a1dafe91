// The app's process-wide state: which kit is shown, whether reverb is on, whether the speakers/earphones
// recommendation is still due and whether lag optimisation is on. Read and written directly everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/scene/Component.h"

// A component in form only: every member that matters is static, so nothing depends on an instance
// being in the scene. The values hold their class initial values until Prefs::LoadPrefs runs.
class Globals : public engine::Component {
public:
    enum class DrumSet : std::int32_t { ROCK = 0, JAZZ = 1, METAL = 2 };

    // Main thread only; there is no change notification.
    static inline DrumSet drumset = DrumSet::ROCK;
    static inline bool ReverbOn = false;
    static inline bool ShowEarphonesMsg = true;
    static inline bool LagOpt = false;

    // The text a kit is stored under: the enumerator's own name ("ROCK", "JAZZ", "METAL").
    static std::string_view StoredName(DrumSet set);
    // The kit stored under `text`; nothing for a text that names no kit.
    static std::optional<DrumSet> FromStoredName(std::string_view text);

    static void Register();
};
