// The one log of the process: information and error lines go to a single sink, which is standard
// error by default and which tests replace to read what was logged.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Main thread (or any thread that is not the audio thread): the sink is called synchronously.
void LogInfo(std::string_view message);
void LogError(std::string_view message);

// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// Keeps every line logged while it lives, for tests; restores the previous sink when destroyed. Lines
// may come from any thread (a render thread logs a missing sprite); reading takes a copy.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // True when some line of the given level contains the fragment.
    bool Contains(std::string_view fragment, LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<Line> lines;  // guarded by mutex
    LogSink previous;
};

}  // namespace engine
