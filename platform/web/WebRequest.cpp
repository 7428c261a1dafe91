// Starting, awaiting and cancelling one web request.
#include "platform/web/WebRequest.h"

#include <cctype>
#include <utility>

#include "platform/base/LogQuote.h"

namespace engine {
namespace {

// Bounds how much of a refused address is quoted in its error text.
constexpr std::size_t addressQuoteLimit = 200;

// Only the text is lowered, so the prefix must be given in lower case. The cast is needed because
// tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool IsAbsoluteWebAddress(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else
        return false;
    // The authority ends at the first slash, question mark or hash, so an at sign in the path or
    // query is not taken for the end of user details.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Drops the user details: "user@host:80" becomes "host:80", while "user@:80" leaves ":80",
    // which names no host and is refused.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // The host itself, not only a port.
    return !authority.empty() && authority.front() != ':';
}

const char* WebResultKindName(WebResultKind kind) {
    switch (kind) {
        case WebResultKind::InProgress:
            return "in progress";
        case WebResultKind::Success:
            return "success";
        case WebResultKind::ConnectionError:
            return "connection error";
        case WebResultKind::ProtocolError:
            return "protocol error";
        case WebResultKind::DataProcessingError:
            return "data-processing error";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

WebRequest::WebRequest(WebTransport& transport, WebTransfer transfer)
    : transport(&transport), transfer(std::move(transfer)) {}

WebRequest WebRequest::Get(std::string url, WebTransport& transport) {
    WebTransfer t;
    t.url = std::move(url);
    return WebRequest(transport, std::move(t));
}

WebRequest WebRequest::Post(std::string url, std::string body, std::string contentType,
                            WebTransport& transport) {
    WebTransfer t;
    t.method = "POST";
    t.url = std::move(url);
    t.body = std::move(body);
    t.headers.emplace_back("Content-Type", std::move(contentType));
    return WebRequest(transport, std::move(t));
}

// The source is left unstarted with a fresh completion, so its destructor does not cancel the
// transfer that has moved here.
WebRequest::WebRequest(WebRequest&& other) noexcept
    : transport(other.transport),
      transfer(std::move(other.transfer)),
      done(std::move(other.done)),
      response(std::move(other.response)),
      id(std::exchange(other.id, 0)),
      started(std::exchange(other.started, false)) {
    other.done = Completion<WebResponse>();
}

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
        // The transfer this object still runs must be cancelled before its id is overwritten. The
        // check for self-assignment keeps a request from cancelling itself.
        Release();
        transport = other.transport;
        transfer = std::move(other.transfer);
        done = std::exchange(other.done, Completion<WebResponse>());
        response = std::move(other.response);
        id = std::exchange(other.id, 0);
        started = std::exchange(other.started, false);
    }
    return *this;
}

WebRequest::~WebRequest() {
    Release();
}

void WebRequest::SetHeader(std::string name, std::string value) {
    transfer.headers.emplace_back(std::move(name), std::move(value));
}

// A second call skips the start and waits on the same completion. Headers must be set before the
// first call, which hands the transfer over.
WebRequest::SendAwaiter WebRequest::Send() {
    if (!started) {
        started = true;
        response = WebResponse{};
        if (IsAbsoluteWebAddress(transfer.url)) {
            id = transport->Start(transfer, done);
        } else {
            // A refused address completes at once through the same completion, so the caller reads
            // the failure as it would any other.
            WebResponse refused;
            refused.kind = WebResultKind::ConnectionError;
            refused.errorText =
                "not an absolute http or https address: " + QuoteForLog(transfer.url, addressQuoteLimit);
            done.Complete(std::move(refused));
        }
    }
    return SendAwaiter(*this, done.operator co_await());
}

// The outcome reaches the request only here, so Result() does not show it before the routine
// resumes, even if IsDone() is true. The awaiter refers to the request, which must stay in place
// while it is awaited.
void WebRequest::SendAwaiter::await_resume() {
    request.response = inner.await_resume();
}

// The address and headers are kept, so Url() still answers afterwards; the response and the body
// to send are dropped.
void WebRequest::Release() {
    if (started && !done.IsDone()) transport->Cancel(id);
    id = 0;
    response = WebResponse{};
    transfer.body.clear();
}

}  // namespace engine
