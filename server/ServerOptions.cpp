/*
 * Turns the command line into a ServerOptions, or into an error text that names the offending
 * option. Options that take a whole number live in a table of name, range and setter, so one
 * branch of the parser serves them all; the others have a branch each. Parsing starts from the
 * defaults in the structs and overwrites only what is given. It stops at the first error, so the
 * caller gets either complete options or none. The help text is separate from both and has to be
 * kept in step by hand.
 */
#include "server/ServerOptions.h"

#include <arpa/inet.h>

#include <charconv>
#include <map>

namespace services_server {
namespace {

// Accepts the text only when all of it is one decimal number in range. from_chars skips no spaces
// and takes no plus sign, reports overflow through `ec`, and stops at the first other character,
// so "80x" fails because `end` falls short of the text's end. `out` is written only on success.
bool ReadNumber(const std::string& text, int64_t least, int64_t most, int64_t& out) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < least || value > most) return false;
    out = value;
    return true;
}

// Takes numeric addresses only, since inet_pton resolves no host names. The 16 bytes are the size
// of an IPv6 address, the larger of the two.
bool IsAddress(const std::string& text) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// Options that take a whole number: the range, and where it goes.
struct Numeric {
    int64_t least, most;
    // A plain function pointer is enough because the setters below capture nothing; the options to
    // change come in as an argument.
    void (*set)(ServerOptions&, int64_t);
};

const std::map<std::string, Numeric>& NumericOptions() {
    // The cap keeps the shifts below within 64 bits: 2^40 megabytes shifted by 20 is 2^60 bytes.
    // Raising it, or adding a setter with a larger factor, needs the same check against 2^63.
    constexpr int64_t big = int64_t{1} << 40;
    using O = ServerOptions&;
    // Units are converted here, so the config holds seconds and bytes: 90 days become 90 * 24 *
    // 3600 = 7776000 seconds. The casts to int lose nothing as long as the range beside them fits
    // an int.
    static const std::map<std::string, Numeric> options = {
        {"--port", {0, 65535, [](O o, int64_t v) { o.port = static_cast<int>(v); }}},
        {"--keep-days",
         {1, 100000, [](O o, int64_t v) { o.config.retention.maxAgeSeconds = v * 24 * 3600; }}},
        {"--keep-megabytes", {1, big, [](O o, int64_t v) { o.config.retention.maxBytes = v << 20; }}},
        {"--quota-window",
         {1, 86400, [](O o, int64_t v) { o.config.quotas.windowSeconds = static_cast<int>(v); }}},
        {"--signins-per-address", {1, big, [](O o, int64_t v) { o.config.quotas.signInsPerAddress = v; }}},
        {"--batches-per-identity", {1, big, [](O o, int64_t v) { o.config.quotas.batchesPerIdentity = v; }}},
        {"--batches-per-address", {1, big, [](O o, int64_t v) { o.config.quotas.batchesPerAddress = v; }}},
        {"--kilobytes-per-identity",
         {1, big, [](O o, int64_t v) { o.config.quotas.bytesPerIdentity = v << 10; }}},
        {"--kilobytes-per-address",
         {1, big, [](O o, int64_t v) { o.config.quotas.bytesPerAddress = v << 10; }}},
        {"--max-connections",
         {1, 1000000, [](O o, int64_t v) { o.config.http.maxConnections = static_cast<int>(v); }}},
        {"--max-connections-per-address",
         {1, 1000000, [](O o, int64_t v) { o.config.http.maxConnectionsPerAddress = static_cast<int>(v); }}},
        {"--header-timeout",
         {1, 3600, [](O o, int64_t v) { o.config.http.headerSeconds = static_cast<double>(v); }}},
        {"--body-timeout",
         {1, 3600, [](O o, int64_t v) { o.config.http.bodySeconds = static_cast<double>(v); }}},
        {"--threads", {1, 256, [](O o, int64_t v) { o.config.http.threads = static_cast<int>(v); }}},
    };
    return options;
}

}  // namespace

// The defaults named here repeat those in the structs in other units: bytesPerIdentity of 2 << 20
// reads as 2048 kilobytes. Change both together.
const char* ServerHelp() {
    return "usage: pulvano-services --data DIR [options]\n"
           "  --data DIR                       the server's state: remote-config.json, configs/, policies/,\n"
           "                                   services.db\n"
           "  --port N                         the port to listen on (default 8080; 0 picks a free one)\n"
           "  --host ADDRESS                   the address to listen on (default 127.0.0.1, this machine "
           "only)\n"
           "  --database WHERE                 an SQLite file (default DIR/services.db), or postgresql://…\n"
           "                                   shared by several instances\n"
           "  --trusted-proxy ADDRESS          a proxy whose X-Forwarded-For names the client (repeatable)\n"
           "  --log-format text|json           one line per request (default text)\n"
           "  --keep-days N                    events older than this are deleted (default 90)\n"
           "  --keep-megabytes N               the oldest events past this total are deleted (default 1024)\n"
           "  --quota-window SECONDS           the time window of the quotas below (default 60)\n"
           "  --signins-per-address N          sign-ins from one address in a window (default 60)\n"
           "  --batches-per-identity N         analytics batches of one identity in a window (default 30)\n"
           "  --batches-per-address N          analytics batches from one address in a window (default 600)\n"
           "  --kilobytes-per-identity N       analytics bytes of one identity in a window (default 2048)\n"
           "  --kilobytes-per-address N        analytics bytes from one address in a window (default 32768)\n"
           "  --max-connections N              open connections in all (default 4096)\n"
           "  --max-connections-per-address N  open connections from one address (default 64)\n"
           "  --header-timeout SECONDS         time to send a request's headers (default 10)\n"
           "  --body-timeout SECONDS           time to send a request's body (default 30)\n"
           "  --threads N                      request threads (default one per processor, 2 to 16)\n"
           "  --help                           this text\n";
}

// An option given twice keeps its last value, except --trusted-proxy, which adds to the list.
// `args` is expected to hold the options alone: a program name in front would be refused as an
// unknown option.
engine::Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args) {
    ServerOptions o;
    ServerConfig& c = o.config;
    const std::map<std::string, Numeric>& numeric = NumericOptions();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty value counts as missing, so --data followed by "" is refused just as --data at
        // the very end is.
        const bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a mistake further along is still reported as an
            // error.
            o.help = true;
        } else if (auto n = numeric.find(a); n != numeric.end()) {
            int64_t value = 0;
            if (!hasValue || !ReadNumber(args[i + 1], n->second.least, n->second.most, value))
                return engine::Error{a + " needs a whole number from " + std::to_string(n->second.least) +
                                     " to " + std::to_string(n->second.most)};
            n->second.set(o, value);
            // Steps over the value, which the loop would otherwise read as an option; the branches
            // below do it with args[++i].
            ++i;
        } else if (a == "--data") {
            if (!hasValue) return engine::Error{"--data needs a folder"};
            c.data = args[++i];
        } else if (a == "--host") {
            if (!hasValue) return engine::Error{"--host needs an address"};
            o.host = args[++i];
        } else if (a == "--database") {
            if (!hasValue) return engine::Error{"--database needs an SQLite file or a postgresql:// address"};
            c.database = args[++i];
        } else if (a == "--trusted-proxy") {
            if (!hasValue || !IsAddress(args[i + 1]))
                return engine::Error{"--trusted-proxy needs an IP address such as 127.0.0.1"};
            c.trustedProxies.push_back(args[++i]);
        } else if (a == "--log-format") {
            if (!hasValue || (args[i + 1] != "text" && args[i + 1] != "json"))
                return engine::Error{"--log-format is text or json"};
            c.jsonLog = args[++i] == "json";
        } else {
            return engine::Error{"unknown option " + a + " (see --help)"};
        }
    }
    // Checked after the loop because options may come in any order; asking for help needs no data
    // folder.
    if (!o.help && c.data.empty()) return engine::Error{"--data DIR is required (see --help)"};
    return o;
}

}  // namespace services_server
