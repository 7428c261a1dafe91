/*
 * Passes each line to one process-wide sink, or to standard error when none is set. SetLogSink
 * swaps that sink under a mutex. LogCapture builds on it, installing a sink that stores lines
 * under a mutex of its own.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// A local static is made on first use, so logging also works during static initialization.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

void Emit(LogLevel level, std::string_view message) {
    LogSink sink;
    {
        std::lock_guard lock(SinkMutex());
        // Copied so the call happens outside the lock; a sink that logs or replaces the sink would
        // otherwise deadlock.
        sink = Sink();
    }
    if (sink) {
        sink(level, message);
        return;
    }
    std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

void LogInfo(std::string_view message) {
    Emit(LogLevel::Info, message);
}
void LogError(std::string_view message) {
    Emit(LogLevel::Error, message);
}

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture() {
    previous = SetLogSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(text)});
    });
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mutex);
    return lines;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
}

LogCapture::~LogCapture() {
    // Nested captures must end in reverse order, since each restores the sink it found.
    SetLogSink(std::move(previous));
}

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    std::lock_guard lock(mutex);
    for (const auto& line : lines)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view fragment) const {
    // Takes no lock itself: each call locks the mutex, which is not recursive.
    return Contains(fragment, LogLevel::Info) || Contains(fragment, LogLevel::Error);
}

}  // namespace engine
