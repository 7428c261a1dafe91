// The bounds every web request runs within. The defaults are the app's; a transport may be made with
// other values (tests shorten the time-outs, a publisher may trust a private certificate authority).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace engine {

struct WebLimits {
    // Reaching the server, TLS handshake included. Running out ends as a connection error.
    std::chrono::milliseconds connectTimeout{10'000};
    // The whole transfer, redirects included. Running out ends as a connection error.
    std::chrono::milliseconds totalTimeout{30'000};
    // Redirects followed before the request ends as a connection error. Once a request has gone over
    // https, no redirect takes it on over plain http, whichever hop it comes at.
    int maxRedirects = 5;
    // A body larger than this ends the transfer as a data-processing error.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    // A PEM file of certificate authorities to trust instead of the system's; empty for the system's.
    // Certificates and host names are verified either way.
    std::string caFile;
};

}  // namespace engine
