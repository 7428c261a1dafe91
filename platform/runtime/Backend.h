// What the frame loop needs of the device it runs on: a screen to draw on, input events to wait for,
// and a way to open links. One implementation drives a real window; another runs headless, drawing
// offscreen and taking events from a queue that tests and the input script fill.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "platform/base/Geometry.h"
#include "platform/input/InputEvent.h"
#include "platform/mixer/AudioDevice.h"
#include "platform/render/DrawList.h"

namespace engine {

class Backend {
public:
    virtual ~Backend() = default;

    // The drawable size in pixels. Main thread.
    virtual Size ScreenSize() const = 0;

    // Draws the list and shows it (a window) or keeps it (headless) for CaptureFrame. Main thread.
    virtual void Present(const DrawList& list) = 0;

    // Writes the last presented frame as PNG. Main thread.
    [[nodiscard]] virtual bool CaptureFrame(const std::filesystem::path& png) = 0;

    // Waits until an event arrives or the deadline passes, without busy waiting. Returns true and
    // fills `event` when there is one; events already queued are returned at once. Main thread.
    virtual bool WaitEvent(std::chrono::steady_clock::time_point deadline, InputEvent& event) = 0;

    // Queues an event as if it came from the device and wakes WaitEvent. Any thread.
    virtual void PostEvent(const InputEvent& event) = 0;

    // Hands the link to the system's open-link facility; false when there is none or it refused.
    [[nodiscard]] virtual bool OpenUrl(std::string_view url) = 0;
    // Shows a folder of the app's own (its exported files) in the system's file manager through the same
    // facility, as a file:// link; false when there is none or it refused.
    [[nodiscard]] virtual bool OpenFolder(const std::filesystem::path& folder) = 0;

    // How this backend opens its sound output; empty where it has none (headless mixes in step with
    // the frames instead).
    virtual AudioDeviceOpener AudioOutput() const { return {}; }

    // The size that `text` takes at `fontSize` pixels, broken at `wrapWidth` pixels when it is above 0.
    virtual Vec2 MeasureText(std::string_view text, std::string_view font, float fontSize,
                             float wrapWidth) = 0;
};

}  // namespace engine
