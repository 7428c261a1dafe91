// Reads the app's command-line options into EngineOptions. Every option is one row of the table that
// CommandLineOptions() returns: the parser, the --help text and the table of options in README.md all
// come from it, so an option is added in one place (and the README test shows the row to paste).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Result.h"
#include "platform/runtime/EngineOptions.h"

namespace engine {

struct CommandLine {
    EngineOptions options;
    bool help = false;
    std::string assetRoot;  // --assets PATH
};

// One option: how --help and README.md show it, and how its argument is read.
struct CommandLineOption {
    std::string_view name = {};      // "--fixed-fps"
    std::string_view argument = {};  // the placeholder of the value that follows it ("N"); empty for a switch
    std::string_view help = {};      // its --help text; each '\n' starts a line under the first
    std::string_view readme = {};    // its row in README.md's table of options
    std::string_view error = {};     // the message when the value is missing or cannot be read
    // Stores the value (empty for a switch) in the command line; false when it cannot be read.
    bool (*read)(CommandLine& line, const std::string& value);
    std::string_view alias = {};  // a short spelling, such as "-h"
};

std::span<const CommandLineOption> CommandLineOptions();

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
const char* CommandLineHelp();
// README.md's table of options, header included, one row an option, each line ending in '\n'.
std::string CommandLineReadmeTable();

}  // namespace engine
