// Starts the usage analytics once per run. Two remembered flags decide what the start does: whether the
// first-run consent step has happened and whether the user is opted in. The first run's consent step
// sets both without asking and starts data collection; later runs start it while the opt-in holds.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

class Analytics : public engine::Component {
public:
    // Invoked once data collection has started; nothing in the app subscribes to it.
    static inline std::function<void()> OnInited;
    // Class-wide, read from the settings when a component is created.
    static inline bool initialConsentGiven = false;
    static inline bool optedIn = true;

    // Returns at once; the services initialisation is awaited in a timed routine, and the consent step
    // or the start of data collection follows when it completes. A failed initialisation ends the start
    // there, with the error in the log: nothing starts and nothing is written.
    void StartAnalytics();
    void CheckForConsent();

    // Integers 1 and 0 in the settings store; a stored value reads as true exactly when it is 1.
    static void SetBool(const std::string& name, bool booleanValue);
    static bool GetBool(const std::string& name);
    static bool GetBool(const std::string& name, bool defaultValue);

    void OnCreate() override;

    static void Register();

private:
    engine::Routine Start();
};
