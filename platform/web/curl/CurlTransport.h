// The web backend over libcurl: one worker thread drives every transfer through a curl multi handle, so
// the main thread never waits on the network. Requests and cancellations reach the worker through a
// locked queue and a wake-up of its poll; outcomes go back through each transfer's Completion.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/web/WebLimits.h"
#include "platform/web/WebTransport.h"
#include "platform/web/curl/CurlHandles.h"

namespace engine {

class CurlTransport final : public WebTransport {
public:
    explicit CurlTransport(WebLimits limits = {});
    // Cancels what is still running and joins the worker; transfers end at once, so this never waits
    // on the network.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    uint64_t Start(WebTransfer transfer, Completion<WebResponse> done) override;
    void Cancel(uint64_t id) override;

    const WebLimits& Limits() const { return limits; }

private:
    struct Running;

    void Work();
    // Worker thread only.
    void Begin(std::unique_ptr<Running> running);
    void Finish(Running& running, CURLcode code);

    const WebLimits limits;
    CurlMulti multi;

    // Guarded by mutex: handed from other threads to the worker.
    std::mutex mutex;
    std::vector<std::unique_ptr<Running>> queued;
    std::vector<uint64_t> cancelled;
    bool stopping = false;
    uint64_t nextId = 1;

    // Worker thread only.
    std::vector<std::unique_ptr<Running>> active;

    std::thread worker;
};

}  // namespace engine
