// Starting, awaiting and cancelling one web request.
#include "platform/web/WebRequest.h"

#include <utility>

namespace engine {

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
    // Reached only by a value outside the enumeration, such as a bad cast.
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

// Clearing id and started in the source hands over the duty to cancel: its destructor then finds
// nothing running. The source also gets a fresh completion, so the two share no outcome.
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
        // The transfer this object already had is cancelled if it still runs, before its id is
        // overwritten and lost.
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
    // Headers are appended without looking for the same name, so setting Content-Type after Post
    // leaves two entries.
    transfer.headers.emplace_back(std::move(name), std::move(value));
}

WebRequest::SendAwaiter WebRequest::Send() {
    // A second Send skips the start and waits on the same completion. Release leaves started set,
    // so a released request is not sent again.
    if (!started) {
        started = true;
        response = WebResponse{};
        id = transport->Start(transfer, done);
    }
    // The awaiter keeps a reference to this request, which must therefore stay alive and unmoved
    // until the routine resumes.
    return SendAwaiter(*this, done.operator co_await());
}

void WebRequest::SendAwaiter::await_resume() {
    // The outcome reaches the request only here, so Result() still reads InProgress between the
    // end of the transfer and the resumption.
    request.response = inner.await_resume();
}

void WebRequest::Release() {
    if (started && !done.IsDone()) transport->Cancel(id);
    id = 0;
    // Text() and ErrorText() return references into this response, so copy what is needed before
    // releasing.
    response = WebResponse{};
    transfer.body.clear();
}

}  // namespace engine
