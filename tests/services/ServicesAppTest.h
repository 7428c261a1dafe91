// The app as the services tests run it: the real headless engine on the main scene, a settings file in a
// fresh scratch folder, the class-wide state of the app's components back at its initial values as in a
// new process, and the reference server on loopback. Frames are stepped with a short real pause so that
// answers from the network arrive; every wait has a generous bound.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Engine.h"
#include "tests/cloud/support/ReferenceServer.h"

namespace servicestest {

class ServicesAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& Scratch() const { return scratch; }
    std::filesystem::path SettingsFile() const { return scratch / "settings.db"; }

    // Writes integers into the settings file before the app starts, as an earlier run would have.
    void StoreInts(const std::vector<std::pair<std::string, std::int32_t>>& values);
    // The integer the running app's settings store holds under the key, if any.
    std::optional<std::int32_t> StoredInt(const std::string& key);

    // Starts the app headless at 60 frames a second on the main scene, with --services set to the given
    // address (empty: none given).
    void StartApp(const std::string& services);
    void Step() { app->Step(); }
    // Ends the app (as a quit would), keeping the server and the scratch folder for a later run.
    void StopApp() { app.reset(); }
    // Steps until the condition holds; false when the bound passed first.
    bool StepUntil(const std::function<bool()>& condition, int seconds = 60);
    void StepFrames(int frames);
    // Steps until the start-up's online steps have ended: the analytics start, the version check's
    // creation step and its fetch; what they log is then in the log.
    bool StepUntilStartUpSettled();
    // Steps until no routine of the component runs any more.
    bool StepUntilDone(const void* component);

    engine::Engine& App() { return *app; }
    cloudtest::ReferenceServer& Server() { return *server; }

    std::unique_ptr<cloudtest::ReferenceServer> server;

private:
    std::filesystem::path scratch;
    std::unique_ptr<engine::Engine> app;
};

// The first component of the type in the running scene, or null.
template <class T>
T* FindComponent(engine::Engine& app) {
    for (engine::Component* c : app.GetScene().ActiveComponents())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

}  // namespace servicestest
