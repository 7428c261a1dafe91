// A backend without a device: frames are drawn into a surface in memory with SDL's software renderer,
// and input comes only from PostEvent (tests, the input script, benchmarks).
#pragma once

#include <memory>
#include <optional>

#include "platform/app/Backend.h"
#include "platform/backend/sdl/EventQueue.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlRenderer.h"

namespace engine {

class HeadlessBackend final : public Backend {
public:
    // Null (with an error logged) when the surface or its renderer cannot be made.
    static std::unique_ptr<HeadlessBackend> Create(Size screen);

    Size ScreenSize() const override { return screen; }
    void Present(const DrawList& list) override;
    [[nodiscard]] bool CaptureFrame(const std::filesystem::path& png) override;
    // A Resize event taken from the queue also resizes the offscreen screen, so tests can turn it.
    bool WaitEvent(std::chrono::steady_clock::time_point deadline, InputEvent& event) override;
    void PostEvent(const InputEvent& event) override;
    // Logs "open link: <url>" and opens nothing.
    [[nodiscard]] bool OpenUrl(std::string_view url) override;
    Vec2 MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth) override;

private:
    HeadlessBackend() = default;
    [[nodiscard]] bool MakeScreen(Size size);

    Size screen;
    // The renderer draws into the surface, so it is declared after it and destroyed before it.
    SurfacePtr surface;
    std::optional<SdlRenderer> renderer;
    bool presented = false;
    EventQueue events;
};

}  // namespace engine
