#include "platform/cloud/UsageAnalytics.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <random>

#include "platform/base/Log.h"
#include "platform/base/LogQuote.h"
#include "platform/base/UtcTime.h"
#include "platform/cloud/CloudServices.h"
#include "platform/time/Awaitables.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/web/WebRequest.h"

namespace engine {
namespace {

// 32 random hex digits: a run's session id, and each event's own id, by which the services store an
// event sent twice (a batch whose answer was lost to a quit) only once.
std::string RandomId() {
    // The low four bits of each draw pick one digit, so an id carries 128 bits.
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += digits[device() & 15];
    return id;
}

const char* OperatingSystem() {
#if defined(__ANDROID__)
    return "android";
#elif defined(__APPLE__)
    return "apple";
#elif defined(_WIN32)
    return "windows";
#else
    return "linux";
#endif
}

}  // namespace

std::optional<float> UsageAnalytics::RetryAfterSeconds(const std::string& header) {
    if (header.empty() || header.size() > 9 ||
        !std::all_of(header.begin(), header.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;  // also a date: the usual back-off is as good
    return std::min(static_cast<float>(std::stol(header)), longestRetryAfterSeconds);
}

std::filesystem::path UsageAnalytics::QueueFile() const {
    return cloud.StateFolder() / "analytics-queue.jsonl";
}

// The order matters: RecordEvent returns early unless `collecting` is set, and it uses both the
// session and the queue.
void UsageAnalytics::StartDataCollection() {
    if (collecting) return;
    collecting = true;
    session = RandomId();
    queue = std::make_unique<AnalyticsQueue>(QueueFile());
    RecordEvent("runStarted", Json{{"os", OperatingSystem()}});
    if (cloud.Scheduler())
        cloud.Scheduler()->Start(Send(), &cloud);
    else
        LogError("Usage analytics: no frame loop to send the events");
}

void UsageAnalytics::RecordEvent(const std::string& name, Json params) {
    if (!collecting) return;
    queue->Push(
        Json{{"name", name}, {"time", UtcNowText()}, {"session", session}, {"params", std::move(params)}});
}

Routine UsageAnalytics::Send() {
    retryWait = firstRetrySeconds;
    for (;;) {
        co_await WaitUntil([this] { return !queue->Empty(); });
        if (cloud.BaseAddress().empty()) co_return;
        bool signedIn = true;
        if (!cloud.Authentication().IsSignedIn()) co_await SignInFirst(signedIn);
        if (signedIn) co_await SendBatch();
    }
}

float UsageAnalytics::BackOff() {
    const float wait = retryWait;
    retryWait = std::min(retryWait * 2, lastRetrySeconds);
    return wait;
}

Routine UsageAnalytics::SignInFirst(bool& signedIn) {
    std::string failure;
    try {
        co_await cloud.Authentication().SignInAnonymously();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    signedIn = failure.empty();
    if (signedIn) co_return;
    LogInfo("Usage events not sent yet: " + failure);
    co_await WaitSeconds(BackOff());
}

Routine UsageAnalytics::SendBatch() {
    const std::vector<Json> batch = queue->Front(batchSize);
    WebRequest request = WebRequest::Post(cloud.Address("analytics/events"), Json{{"events", batch}}.dump(),
                                          "application/json", cloud.Transport());
    const std::string token = cloud.Authentication().Identity()->token;
    request.SetHeader("Authorization", "Bearer " + token);
    co_await request.Send();
    const WebResultKind kind = request.Result();
    const long status = request.ResponseCode();
    if (kind == WebResultKind::ProtocolError && status == 401) {
        request.Release();
        co_await SignInAgain(token);
    } else if (kind == WebResultKind::Success) {
        queue->DropFront(batch.size());
        retryWait = firstRetrySeconds;
    } else if (kind == WebResultKind::ProtocolError && (status == 429 || status == 503)) {
        co_await WaitAsAsked(request);
    } else if (kind == WebResultKind::ProtocolError && status >= 400 && status < 500) {
        // The services will never take this batch: sending it again would only block the ones after.
        LogError("Usage events refused: " + request.ErrorText() + ": " + QuoteForLog(request.Text()));
        queue->DropFront(batch.size());
    } else {
        LogInfo(std::string("Usage events not sent yet: ") + WebResultKindName(kind) + ": " +
                request.ErrorText());
        request.Release();
        co_await WaitSeconds(BackOff());
    }
}

Routine UsageAnalytics::SignInAgain(std::string token) {
    // The services have lost this device's identity: the batch goes again with a new one.
    std::string failure;
    try {
        co_await cloud.Authentication().SignInAgain(token);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty()) co_return;
    LogInfo("Usage events not sent yet: " + failure);
    co_await WaitSeconds(BackOff());
}

Routine UsageAnalytics::WaitAsAsked(WebRequest& request) {
    // The services are past a quota or busy: the batch waits for the time they ask (bounded), and later
    // refusals back off from there.
    const std::optional<float> asked = RetryAfterSeconds(request.RetryAfter());
    LogInfo("Usage events not sent yet: " + request.ErrorText() +
            (asked ? "; waiting " + std::to_string(static_cast<int>(*asked)) + " s as asked" : ""));
    request.Release();
    if (asked) {
        co_await WaitSeconds(*asked);
        retryWait = std::min(retryWait * 2, lastRetrySeconds);
    } else {
        co_await WaitSeconds(BackOff());
    }
}

}  // namespace engine
