// A window's frame loop on a clock the test controls: wraps a backend (the headless one, for drawing and
// text) and answers the loop's input waits from a timed script, moving the clock to the deadline of each
// wait that nothing ends and to the time of each scripted event. Give the engine Now() as its clock and
// Run() goes through frames, rests and heartbeats as it does in a window, in no real time at all.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/runtime/Backend.h"

namespace engine::testsupport {

class SimulatedWindow final : public Backend {
public:
    using Clock = std::chrono::steady_clock;

    explicit SimulatedWindow(std::unique_ptr<Backend> drawing) : drawing(std::move(drawing)) {}

    // The simulated time; it starts far from zero, as a steady clock does.
    Clock::time_point Now() const { return now; }
    // Seconds since the start of the simulation.
    double Seconds() const { return std::chrono::duration<double>(now - start).count(); }

    // Delivers the event that `make` builds (when it is due, so it can look at the scene then) at
    // `seconds` after the start. Entries must come in time order.
    void At(double seconds, std::function<InputEvent()> make) {
        script.push_back(
            {start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
             std::move(make)});
    }
    // Ends the run with a quit event at `seconds`.
    void QuitAt(double seconds) {
        At(seconds, [] {
            InputEvent quit;
            quit.type = InputEvent::Type::Quit;
            return quit;
        });
    }
    // Called at every wait of the loop, after the frame before it: the place to watch the scene.
    std::function<void()> onWait;
    // Waits the loop offered and how long the longest was.
    int waits = 0;
    Clock::duration longestWait{};

    Size ScreenSize() const override { return drawing->ScreenSize(); }
    void Present(const DrawList& list) override {
        ++presents;
        drawing->Present(list);
    }
    bool CaptureFrame(const std::filesystem::path& png) override { return drawing->CaptureFrame(png); }
    bool WaitEvent(Clock::time_point deadline, InputEvent& event) override {
        if (onWait) onWait();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!posted.empty()) {
                event = posted.front();
                posted.pop_front();
                return true;
            }
        }
        ++waits;
        if (deadline - now > longestWait) longestWait = deadline - now;
        if (!script.empty() && script.front().at <= deadline) {
            if (script.front().at > now) now = script.front().at;
            event = script.front().make();
            script.pop_front();
            return true;
        }
        if (deadline > now) now = deadline;
        return false;
    }
    void PostEvent(const InputEvent& event) override {
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(event);
    }
    bool OpenUrl(std::string_view) override { return false; }
    bool OpenFolder(const std::filesystem::path&) override { return false; }
    Vec2 MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth) override {
        return drawing->MeasureText(text, font, fontSize, wrapWidth);
    }

    int presents = 0;

private:
    struct Entry {
        Clock::time_point at;
        std::function<InputEvent()> make;
    };

    std::unique_ptr<Backend> drawing;
    const Clock::time_point start{std::chrono::hours(1000)};
    Clock::time_point now{start};
    std::deque<Entry> script;
    std::mutex mutex;
    std::deque<InputEvent> posted;
};

}  // namespace engine::testsupport
