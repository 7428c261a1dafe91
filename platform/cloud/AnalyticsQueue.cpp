/*
 * Keeps an ordered list of JSON events in memory with a copy on disk, one event per line.
 * Construction fills the list from the file, and after that the file is only written. Push adds a
 * line at its end, while Trim and DropFront shorten the list from the oldest end and rewrite the
 * file to match. Front copies events without removing them, so they stay on disk until DropFront.
 */
#include "platform/cloud/AnalyticsQueue.h"

#include <algorithm>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/cloud/CloudFiles.h"

namespace engine {

AnalyticsQueue::AnalyticsQueue(std::filesystem::path fileIn) : file(std::move(fileIn)) {
    auto text = ReadWholeFile(file, maxFileBytes);
    if (!text) {
        LogError("Usage analytics: the event queue " + file.string() + " is not read (" + text.ErrorText() +
                 "); starting an empty one");
        Write();
        return;
    }
    if (!text.Value()) return;
    std::string_view rest = *text.Value();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Push counts the newline, which is already cut off here: the longest event takes 4096
        // bytes in the file and 4095 in this view, so 4096 is too long.
        if (line.size() >= maxEventBytes) continue;
        auto event = ParseJsonObject(line);
        if (event) events.push_back(std::move(event.Value()));
    }
    if (events.size() > maxEvents) Trim();
}

void AnalyticsQueue::Push(Json event) {
    const std::string line = event.dump() + "\n";
    if (line.size() > maxEventBytes) {
        LogError("Usage analytics: an event of " + std::to_string(line.size()) +
                 " bytes is over the limit of " + std::to_string(maxEventBytes) + " and is not queued");
        return;
    }
    events.push_back(std::move(event));
    if (events.size() > maxEvents) {
        // The rewrite in Trim already includes the new event; appending it as well would store it
        // twice.
        Trim();
        return;
    }
    if (!AppendPrivateFile(file, line))
        LogError("Usage analytics: the event queue cannot be written to " + file.string());
}

// With the limit of 1000, the 1001st event cuts the list to the newest 900, so the next 100 pushes
// only append.
void AnalyticsQueue::Trim() {
    // Dropping a tenth at once keeps a full queue from rewriting its file at every event.
    while (events.size() > maxEvents - maxEvents / 10) events.pop_front();
    Write();
}

std::vector<Json> AnalyticsQueue::Front(std::size_t count) const {
    return std::vector<Json>(events.begin(),
                             events.begin() + static_cast<std::ptrdiff_t>(std::min(count, events.size())));
}

void AnalyticsQueue::DropFront(std::size_t count) {
    for (std::size_t i = 0; i < count && !events.empty(); ++i) events.pop_front();
    Write();
}

void AnalyticsQueue::Write() {
    std::string text;
    for (const Json& e : events) text += e.dump() + "\n";
    if (!WritePrivateFile(file, text, /*durable=*/false))
        LogError("Usage analytics: the event queue cannot be written to " + file.string());
}

}  // namespace engine
