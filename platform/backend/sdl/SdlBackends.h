// The two backends built on SDL2. The headless one needs no display and no video driver: it draws
// with SDL's software renderer into memory and takes events from a queue of its own. The window one
// opens a high-DPI aware window with an accelerated renderer (software when there is none) and turns
// the system's touch, mouse, key and window events into InputEvents.
//
// Both: Present, CaptureFrame, WaitEvent, MeasureText and OpenUrl on the main thread (the thread that
// created the backend); PostEvent from any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/base/Geometry.h"
#include "platform/mixer/AudioDevice.h"
#include "platform/runtime/Backend.h"

namespace engine {

struct WindowConfig {
    std::string title = "Pulvano";
    Size size{1280,
              720};  // in the system's window units; the drawable size may be larger on high-DPI screens
    bool resizable = true;
    // The sound output the window's engine opens; empty: SDL's default output device.
    AudioDeviceOpener audioOutput;
};

// Null (with an error logged) when the screen size is not positive or memory runs out.
std::unique_ptr<Backend> CreateHeadlessBackend(Size screen);

// Null (with an error logged) when SDL's video system or the window cannot be started. Call it on the
// thread that will run the frame loop: SDL wants its window and events on one thread.
std::unique_ptr<Backend> CreateWindowBackend(const WindowConfig& config);

}  // namespace engine
