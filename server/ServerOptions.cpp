/*
 * Walks the arguments once from left to right, filling a ServerOptions that starts with its
 * defaults, and stops at the first mistake with a message for the user. When an option is
 * repeated, the later value wins.
 */
#include "server/ServerOptions.h"

#include <charconv>

namespace services_server {

const char* ServerHelp() {
    return "usage: pulvano-services --data DIR [--port N] [--host ADDRESS]\n"
           "  --data DIR       the server's state: remote-config.json, configs/, policies/, services.db\n"
           "  --port N         the port to listen on (default 8080; 0 picks a free one)\n"
           "  --host ADDRESS   the address to listen on (default 127.0.0.1, this machine only)\n"
           "  --help           this text\n";
}

engine::Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args) {
    ServerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--port") {
            if (!hasValue) return engine::Error{"--port needs a number from 0 to 65535"};
            // Moving the index here consumes the value, so the loop does not read it as an option.
            const std::string& v = args[++i];
            // The whole text must be a number: "80x" stops at the x and is refused, as is "70000"
            // by the range test.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.port);
            if (ec != std::errc() || end != v.data() + v.size() || o.port < 0 || o.port > 65535)
                return engine::Error{"--port needs a number from 0 to 65535"};
        } else if (a == "--data") {
            if (!hasValue || args[i + 1].empty()) return engine::Error{"--data needs a folder"};
            o.data = args[++i];
        } else if (a == "--host") {
            if (!hasValue || args[i + 1].empty()) return engine::Error{"--host needs an address"};
            o.host = args[++i];
        } else {
            return engine::Error{"unknown option " + a + " (see --help)"};
        }
    }
    // Checked after the loop so that the order of options does not matter, and so that --help
    // works alone.
    if (!o.help && o.data.empty()) return engine::Error{"--data DIR is required (see --help)"};
    return o;
}

}  // namespace services_server
