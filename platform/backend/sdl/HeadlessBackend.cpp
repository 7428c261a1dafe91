// The headless backend and its factory.
#include "platform/backend/sdl/HeadlessBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <string>

#include "platform/backend/sdl/OpenableLink.h"
#include "platform/backend/sdl/PostedEvent.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"

namespace engine {

std::unique_ptr<Backend> CreateHeadlessBackend(Size screen) {
    return HeadlessBackend::Create(screen);
}

std::unique_ptr<HeadlessBackend> HeadlessBackend::Create(Size screen) {
    std::unique_ptr<HeadlessBackend> backend(new HeadlessBackend());
    if (!backend->MakeScreen(screen)) return nullptr;
    backend->renderThread = std::thread([raw = backend.get()] { raw->RenderLoop(); });
    return backend;
}

HeadlessBackend::~HeadlessBackend() {
    {
        std::lock_guard lock(handoffMutex);
        stopping = true;
    }
    handoff.notify_all();
    if (renderThread.joinable()) renderThread.join();
}

void HeadlessBackend::RenderLoop() {
    RetainedDrawList frame;
    {
        // While the scene loads, so that the first frame finds its rasterising threads running.
        std::lock_guard draw(renderMutex);
        renderer->Sprites().StartWorkers();
    }
    for (;;) {
        {
            std::unique_lock lock(handoffMutex);
            handoff.wait(lock, [this] { return framePending || stopping; });
            if (stopping && !framePending) {
                // SDL keeps per-thread state (its error text) for threads it did not start; free it here.
                SDL_TLSCleanup();
                return;
            }
            std::swap(frame, pending);
            framePending = false;
            drawing = true;
        }
        {
            std::lock_guard draw(renderMutex);
            renderer->Draw(frame.List());
            // The software renderer batches its commands; presenting runs them into the surface.
            SDL_RenderPresent(renderer->Native());
        }
        {
            std::lock_guard lock(handoffMutex);
            drawing = false;
        }
        handoff.notify_all();
    }
}

void HeadlessBackend::WaitForRenderer() {
    std::unique_lock lock(handoffMutex);
    handoff.wait(lock, [this] { return !framePending && !drawing; });
}

bool HeadlessBackend::MakeScreen(Size size) {
    if (size.w <= 0 || size.h <= 0) {
        LogError("headless screen size " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                 " is not a positive size");
        return false;
    }
    SurfacePtr newSurface(SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!newSurface) {
        LogError(std::string("headless screen cannot be made: ") + SDL_GetError());
        return false;
    }
    RendererPtr software(SDL_CreateSoftwareRenderer(newSurface.get()));
    if (!software) {
        LogError(std::string("headless renderer cannot be made: ") + SDL_GetError());
        return false;
    }
    renderer.reset();
    surface = std::move(newSurface);
    renderer.emplace(std::move(software), surface->format->format);
    screen = size;
    presented = false;
    return true;
}

void HeadlessBackend::Present(const DrawList& list) {
    {
        // A frame still being drawn holds the next one back, so the loop never runs ahead of the screen.
        std::unique_lock lock(handoffMutex);
        handoff.wait(lock, [this] { return !framePending && !drawing; });
        pending.Assign(list);
        framePending = true;
    }
    handoff.notify_all();
    presented = true;
}

bool HeadlessBackend::CaptureFrame(const std::filesystem::path& png) {
    if (!presented) {
        LogError("frame capture " + png.string() + " cannot be written: no frame has been drawn yet");
        return false;
    }
    WaitForRenderer();
    std::lock_guard draw(renderMutex);
    SurfacePtr pixels = renderer->ReadPixels();
    if (!pixels || IMG_SavePNG(pixels.get(), png.string().c_str()) != 0) {
        LogError("frame capture " + png.string() + " cannot be written: " + SDL_GetError());
        return false;
    }
    return true;
}

bool HeadlessBackend::WaitEvent(std::chrono::steady_clock::time_point deadline, InputEvent& event) {
    if (!events.Wait(deadline, event)) return false;
    if (event.type == InputEvent::Type::Resize) {
        Size wanted{static_cast<int>(event.x), static_cast<int>(event.y)};
        WaitForRenderer();
        std::lock_guard draw(renderMutex);
        if (wanted != screen && !MakeScreen(wanted)) {
            // The screen keeps its old size; the event tells the truth about it.
            event.x = static_cast<float>(screen.w);
            event.y = static_cast<float>(screen.h);
        }
    }
    return true;
}

void HeadlessBackend::PostEvent(const InputEvent& event) {
    events.Post(StampedForPosting(event));
}

bool HeadlessBackend::OpenUrl(std::string_view url) {
    if (!MayOpenLink(url)) return false;
    LogInfo("open link: " + std::string(url));
    return true;
}

bool HeadlessBackend::OpenFolder(const std::filesystem::path& folder) {
    LogInfo("open folder: " + FileLink(folder));
    return true;
}

void HeadlessBackend::WaitForPreparedSprites() {
    WaitForRenderer();
    // The render thread is idle and the main thread is the only one that remakes the renderer, so the
    // cache stays put; its workers are safe to wait on from here.
    renderer->Sprites().WaitForBackground();
}

SpriteCache::Counters HeadlessBackend::SpriteStats() {
    WaitForRenderer();
    std::lock_guard draw(renderMutex);
    return renderer->Sprites().Stats();
}

void HeadlessBackend::SetReuseUnderDimmer(bool on) {
    WaitForRenderer();
    std::lock_guard draw(renderMutex);
    renderer->SetReuseUnderDimmer(on);
}

std::uint64_t HeadlessBackend::UnderDimmerReused() {
    WaitForRenderer();
    std::lock_guard draw(renderMutex);
    return renderer->UnderDimmerReused();
}

SdlRenderer::BakeCounters HeadlessBackend::BakeStats() {
    WaitForRenderer();
    std::lock_guard draw(renderMutex);
    return renderer->BakeStats();
}

Vec2 HeadlessBackend::MeasureText(std::string_view text, std::string_view font, float fontSize,
                                  float wrapWidth) {
    // Fonts are shared with the render thread.
    std::lock_guard draw(renderMutex);
    return renderer->MeasureText(text, font, fontSize, wrapWidth);
}

}  // namespace engine
