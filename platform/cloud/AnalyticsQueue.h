// Usage events waiting to be sent, kept in a file so that events of a run that ends before they are
// sent go out in a later one. Bounded: past the limit the oldest events are dropped. A new event is one
// line appended to the file; the file is rewritten only when events leave the queue, so recording an
// event costs the main thread one short append.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/json/JsonReader.h"

namespace engine {

class AnalyticsQueue {
public:
    static constexpr std::size_t maxEvents = 1000;
    // The longest line an event may take in the file; a longer event is not queued.
    static constexpr std::size_t maxEventBytes = 4096;
    // No queue the app writes is longer than this.
    static constexpr std::size_t maxFileBytes = maxEvents * maxEventBytes;

    // Reads what an earlier run left; lines that are not events, or longer than any event, are dropped.
    // Anything but a regular file within maxFileBytes is not read (nor waited on) and is replaced by an
    // empty queue.
    explicit AnalyticsQueue(std::filesystem::path file);

    void Push(Json event);
    // The oldest events, at most `count`.
    std::vector<Json> Front(std::size_t count) const;
    void DropFront(std::size_t count);

    bool Empty() const { return events.empty(); }
    std::size_t Size() const { return events.size(); }

private:
    void Write();
    void Trim();

    std::filesystem::path file;
    std::deque<Json> events;
};

}  // namespace engine
