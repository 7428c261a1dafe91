// The contract of a web backend: it runs transfers somewhere other than the main thread and completes
// each one's Completion when it ends, so the routine awaiting it resumes on the main thread at the next
// frame. WebRequest is what components use; this is what a backend implements.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/Completion.h"
#include "platform/web/WebResponse.h"

namespace engine {

struct WebTransfer {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent with POST
};

class WebTransport {
public:
    virtual ~WebTransport() = default;

    // Starts the transfer and returns at once, from the main thread. `done` is completed exactly once,
    // from the backend's thread, with the outcome; a cancelled transfer completes as a connection error.
    // Returns an id for Cancel.
    virtual uint64_t Start(WebTransfer transfer, Completion<WebResponse> done) = 0;
    // Ends a transfer that is still running; an id that has finished is ignored. Any thread.
    virtual void Cancel(uint64_t id) = 0;

    // The app's transport, made on first use with the default limits and ended when the process exits.
    static WebTransport& Default();
};

}  // namespace engine
