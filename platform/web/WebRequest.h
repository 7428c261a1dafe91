// One web request as a component's timed routine uses it:
//
//     WebRequest request = WebRequest::Get(address);
//     co_await request.Send();
//     if (request.Result() == WebResultKind::Success) Use(request.Text());
//     request.Release();
//
// The transfer runs off the main thread, so no frame waits on the network; the routine resumes on the
// main thread at the first frame after the transfer ends. Destroying or releasing a request that is still
// running cancels it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/time/Completion.h"
#include "platform/web/WebResponse.h"
#include "platform/web/WebTransport.h"

namespace engine {

// True for an address that names the http or https scheme and a host; anything else (a path, a host
// without a scheme, another scheme) is not fetched.
bool IsAbsoluteWebAddress(std::string_view url);

class WebRequest {
public:
    // Only absolute http and https addresses are fetched. Any other address ends as a connection error
    // without reaching the transport: a relative one is never guessed into a host name and looked up.
    static WebRequest Get(std::string url, WebTransport& transport = WebTransport::Default());
    static WebRequest Post(std::string url, std::string body, std::string contentType,
                           WebTransport& transport = WebTransport::Default());

    WebRequest(WebRequest&& other) noexcept;
    WebRequest& operator=(WebRequest&& other) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    void SetHeader(std::string name, std::string value);

    // Awaited inside a routine: starts the transfer and resumes when it has ended, with the outcome in
    // Result(), ErrorText(), ResponseCode() and Text(). Sending twice sends once.
    class SendAwaiter {
    public:
        SendAwaiter(WebRequest& request, Completion<WebResponse>::Awaiter inner)
            : request(request), inner(std::move(inner)) {}
        bool await_ready() const noexcept { return inner.await_ready(); }
        void await_suspend(Routine::Handle routine) const { inner.await_suspend(routine); }
        void await_resume();

    private:
        WebRequest& request;
        Completion<WebResponse>::Awaiter inner;
    };
    SendAwaiter Send();

    // True once the transfer has ended (also before the awaiting routine has resumed).
    bool IsDone() const { return started && done.IsDone(); }
    WebResultKind Result() const { return response.kind; }
    const std::string& ErrorText() const { return response.errorText; }
    long ResponseCode() const { return response.status; }
    // The downloaded body.
    const std::string& Text() const { return response.body; }
    // The answer's Retry-After header as sent (seconds, or a date), empty when it sent none.
    const std::string& RetryAfter() const { return response.retryAfter; }
    const std::string& Url() const { return transfer.url; }

    // Cancels the transfer if it still runs and frees what it downloaded.
    void Release();

private:
    WebRequest(WebTransport& transport, WebTransfer transfer);

    WebTransport* transport;
    WebTransfer transfer;
    Completion<WebResponse> done;
    WebResponse response;
    uint64_t id = 0;
    bool started = false;
};

}  // namespace engine
