// Reads the app's command-line options into EngineOptions. The options are documented in README.md
// and printed by --help.
#pragma once

#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "platform/runtime/EngineOptions.h"

namespace engine {

struct CommandLine {
    EngineOptions options;
    bool help = false;
    std::string assetRoot;  // --assets PATH
};

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
const char* CommandLineHelp();

}  // namespace engine
