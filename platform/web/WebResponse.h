// What a finished web request produced: how it ended, the status and body the server sent, and a text
// that says what went wrong.
#pragma once

#include <string>

namespace engine {

// How a request ended. A request still in flight (or released) reads as InProgress.
enum class WebResultKind {
    InProgress,
    // The server answered with a status in the 200s; the body is complete.
    Success,
    // No answer was had: the host was unreachable or refused, a time-out ran out, TLS failed (an
    // unverified certificate or host name), too many redirects, a redirect to a scheme not allowed, or
    // the request was cancelled.
    ConnectionError,
    // The server answered with a status that is not a success (a 404, a 500).
    ProtocolError,
    // The answer could not be taken in: a body over the size limit or a broken encoding.
    DataProcessingError,
};

struct WebResponse {
    WebResultKind kind = WebResultKind::InProgress;
    long status = 0;         // the final HTTP status, 0 when no answer came
    std::string errorText;   // empty on success; control characters escaped
    std::string body;        // what arrived, also on protocol errors
    std::string retryAfter;  // the final answer's Retry-After header (at most 64 characters), if any
};

const char* WebResultKindName(WebResultKind kind);

}  // namespace engine
