// Usage analytics: once data collection has started in a run, a start-of-run event and the events the
// app records are queued on disk and sent to the services in batches by a background routine. Nothing
// is recorded or sent before the start. Events carry a random per-run session id and no personal data.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/AnalyticsQueue.h"
#include "platform/json/JsonReader.h"
#include "platform/time/Routine.h"

namespace engine {

class CloudServices;
class WebRequest;

class UsageAnalytics {
public:
    static constexpr std::size_t batchSize = 100;
    // Waits after a failed send, doubling from the first to the last, in seconds of frame time.
    static constexpr float firstRetrySeconds = 30;
    static constexpr float lastRetrySeconds = 600;
    // A 429 or 503 keeps its batch and waits the seconds its Retry-After asks, but never longer than this.
    static constexpr float longestRetryAfterSeconds = 600;

    explicit UsageAnalytics(CloudServices& cloud) : cloud(cloud) {}

    // Starts collecting and sending; returns at once. A second start in the run does nothing.
    void StartDataCollection();
    bool IsCollecting() const { return collecting; }

    // Queues an event while collecting; otherwise drops it. `name` is a letter followed by letters,
    // digits or underscores; `params` an object of short texts, numbers and flags.
    void RecordEvent(const std::string& name, Json params = Json::object());

    std::filesystem::path QueueFile() const;
    std::size_t Queued() const { return queue ? queue->Size() : 0; }

    // The seconds a Retry-After header asks for, at most longestRetryAfterSeconds; none for a date or
    // anything that is not a whole number of seconds.
    static std::optional<float> RetryAfterSeconds(const std::string& header);

private:
    // Sends the queued events, a batch at a time, for the rest of the run.
    Routine Send();
    // Signs in anonymously; on failure logs it, waits the back-off and clears signedIn.
    Routine SignInFirst(bool& signedIn);
    // Sends the batch at the front of the queue and acts on the answer: drops what was taken or will
    // never be, signs in again when the identity is lost, otherwise waits before the next try.
    Routine SendBatch();
    Routine SignInAgain(std::string token);
    // After a 429 or 503: the wait its Retry-After asks, or the back-off when it asks none.
    Routine WaitAsAsked(WebRequest& request);
    // The wait after a failure: the current one, doubling the next up to lastRetrySeconds.
    float BackOff();

    CloudServices& cloud;
    float retryWait = firstRetrySeconds;  // main thread, Send's
    bool collecting = false;
    std::string session;
    std::unique_ptr<AnalyticsQueue> queue;
};

}  // namespace engine
