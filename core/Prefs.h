// Moves the kit choice, the earphones recommendation and lag optimisation between Globals and the
// platform's settings store, and offers booleans stored as the integers 1 and 0.
#pragma once

#include <string>

#include "platform/scene/Component.h"

// A component in form only: every operation is static and runs on the main thread.
class Prefs : public engine::Component {
public:
    // Reads "drumset", "ShowearphonesMSG" and "LagOpt" into Globals; ReverbOn is left alone. A kit
    // name that is not exactly "ROCK", "METAL" or "JAZZ" leaves Globals::drumset as it was, and a stored
    // int counts as true only when it is 1. Missing keys read as the rock kit, recommendation due and lag
    // optimisation on.
    static void LoadPrefs();
    // Writes all three values, committing once after the kit name and once at the end.
    static void SavePrefs();

    // Stores 1 or 0 under `name` without committing.
    static void SetBool(const std::string& name, bool booleanValue);
    // True when the int stored under `name` is 1; a missing key is false.
    static bool GetBool(const std::string& name);
    // True when the int stored under `name` is 1; a missing key gives `defaultValue`.
    static bool GetBool(const std::string& name, bool defaultValue);

    static void Register();
};
