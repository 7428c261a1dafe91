// A backend with a real window: drawing through SDL's accelerated renderer on a GPU, and through SDL's
// software renderer where the system has none or its OpenGL rasterises on the CPU (RendererChoice.h); input
// from the system through SdlEventAdapter, links opened by the system's browser.
#pragma once

#include <memory>
#include <optional>

#include "platform/backend/sdl/RetainedDrawList.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/backend/sdl/SdlEventAdapter.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/backend/sdl/SdlVideoSession.h"
#include "platform/runtime/Backend.h"

namespace engine {

class WindowBackend final : public Backend {
public:
    // Null (with an error logged) when SDL video, the window or every renderer fails. Main thread.
    static std::unique_ptr<WindowBackend> Create(const WindowConfig& config);

    Size ScreenSize() const override;
    void Present(const DrawList& list) override;
    // Draws the last presented frame again, without showing it, and writes what was drawn.
    [[nodiscard]] bool CaptureFrame(const std::filesystem::path& png) override;
    bool WaitEvent(std::chrono::steady_clock::time_point deadline, InputEvent& event) override;
    void PostEvent(const InputEvent& event) override;
    [[nodiscard]] bool OpenUrl(std::string_view url) override;
    [[nodiscard]] bool OpenFolder(const std::filesystem::path& folder) override;
    Vec2 MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth) override;
    AudioDeviceOpener AudioOutput() const override;

private:
    WindowBackend(std::unique_ptr<SdlVideoSession> session, WindowPtr window, RendererPtr renderer);

    // Declared in the order they are made, so they are destroyed in reverse: the renderer's textures,
    // then the renderer, then the window, then SDL's video system.
    std::unique_ptr<SdlVideoSession> session;
    WindowPtr window;
    SdlRenderer renderer;
    SdlEventAdapter events;
    RetainedDrawList lastFrame;
    AudioDeviceOpener audioOutput;  // empty: SDL's own
};

}  // namespace engine
