// The reference server's command line: where it listens and where its state lives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace services_server {

struct ServerOptions {
    std::string host = "127.0.0.1";  // loopback unless the publisher asks for more
    int port = 8080;                 // 0 picks a free port, printed at start
    std::filesystem::path data;      // required
    bool help = false;
};

engine::Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args);
const char* ServerHelp();

}  // namespace services_server
