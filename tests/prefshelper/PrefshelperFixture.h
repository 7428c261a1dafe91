// The engine as Prefshelper meets it: headless, with a settings store in a scratch folder of its own and
// an empty scene, and the log captured from the moment the store is open.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"
#include "platform/runtime/Engine.h"

namespace prefstest {

class PrefshelperTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a text in the store as other code (or an earlier version) may have left it.
    void Put(std::string_view key, std::string_view text);
    // The text stored under the key, or "(missing)".
    std::string Stored(std::string_view key) const;

    // Every line logged since the last call (or since the store opened), as "info: ..." or "error: ...".
    std::vector<std::string> TakeLog();

    std::unique_ptr<engine::Engine> app;
    std::unique_ptr<engine::LogCapture> log;
    std::filesystem::path scratch;
};

}  // namespace prefstest
