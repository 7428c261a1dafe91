// A backend without a device: frames are drawn into a surface in memory with SDL's software renderer,
// and input comes only from PostEvent (tests, the input script, benchmarks).
//
// Software drawing of a full screen takes milliseconds, so it runs on a render thread of its own:
// Present hands over a copy of the frame and returns, and the frame loop goes back to waiting for
// input at once. At most one frame is in flight; the renderer, its caches and the surface are touched
// only under renderMutex.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/backend/sdl/EventQueue.h"
#include "platform/backend/sdl/RetainedDrawList.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SdlRenderer.h"
#include "platform/runtime/Backend.h"

namespace engine {

class HeadlessBackend final : public Backend {
public:
    // Null (with an error logged) when the surface or its renderer cannot be made.
    static std::unique_ptr<HeadlessBackend> Create(Size screen);
    ~HeadlessBackend() override;

    Size ScreenSize() const override { return screen; }
    void Present(const DrawList& list) override;
    [[nodiscard]] bool CaptureFrame(const std::filesystem::path& png) override;
    // A Resize event taken from the queue also resizes the offscreen screen, so tests can turn it.
    bool WaitEvent(std::chrono::steady_clock::time_point deadline, InputEvent& event) override;
    void PostEvent(const InputEvent& event) override;
    // Logs "open link: <url>" and opens nothing.
    [[nodiscard]] bool OpenUrl(std::string_view url) override;
    [[nodiscard]] bool OpenFolder(const std::filesystem::path& folder) override;
    Vec2 MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth) override;

    // Returns once the frame handed to Present has been drawn. Main thread.
    void WaitForFrame() { WaitForRenderer(); }
    // Returns once the sprites being prepared ahead of their first draw are ready (they are taken in at
    // the next frame). Main thread.
    void WaitForPreparedSprites();
    // What the sprite cache has rasterised so far. Main thread.
    SpriteCache::Counters SpriteStats();
    // Whether what lies under a dialog's dimmer is kept between frames (on by default), and the frames
    // that reused it. Main thread.
    void SetReuseUnderDimmer(bool on);
    std::uint64_t UnderDimmerReused();
    // What the renderer has baked of tinted and resized draws. Main thread.
    SdlRenderer::BakeCounters BakeStats();

private:
    HeadlessBackend() = default;
    [[nodiscard]] bool MakeScreen(Size size);
    void RenderLoop();
    // Main thread: returns once no frame is waiting or being drawn.
    void WaitForRenderer();

    Size screen;
    // The renderer draws into the surface, so it is declared after it and destroyed before it.
    SurfacePtr surface;
    std::optional<SdlRenderer> renderer;
    bool presented = false;
    EventQueue events;

    std::mutex renderMutex;  // guards surface and renderer while the render thread runs
    std::mutex handoffMutex;
    std::condition_variable handoff;
    RetainedDrawList pending;   // guarded by handoffMutex
    bool framePending = false;  // guarded by handoffMutex
    bool drawing = false;       // guarded by handoffMutex
    bool stopping = false;      // guarded by handoffMutex
    std::thread renderThread;
};

}  // namespace engine
