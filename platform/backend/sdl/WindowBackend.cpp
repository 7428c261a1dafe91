// The window backend and its factory.
#include "platform/backend/sdl/WindowBackend.h"

#include <SDL_image.h>
#include <SDL_misc.h>
#include <SDL_render.h>
#include <SDL_video.h>

#include <string>

#include "platform/backend/sdl/OpenableLink.h"
#include "platform/backend/sdl/PostedEvent.h"
#include "platform/backend/sdl/RendererChoice.h"
#include "platform/backend/sdl/SdlAudioDevice.h"
#include "platform/base/Log.h"

namespace engine {

// Opens a window with a renderer that suits the machine, then draws frames into it and passes on
// events, links, sound output and text measuring. Create settles the renderer in one of three
// ways: as the SDL hint asks, by a rule that needs no window, or by trying an accelerated one and
// judging what came up. Present keeps each frame it shows, and CaptureFrame redraws that one, so a
// capture needs an earlier Present.
std::unique_ptr<Backend> CreateWindowBackend(const WindowConfig& config) {
    return WindowBackend::Create(config);
}

namespace {

// The driver's name for the OpenGL context current on this thread (an OpenGL-backed renderer has just
// made it current); empty when there is none.
std::string CurrentGlRenderer() {
    // A renderer that does not use OpenGL, such as Direct3D, leaves no context current, and the
    // name stays empty.
    if (!SDL_GL_GetCurrentContext()) return {};
#if defined(_WIN32)
    using GetString = const unsigned char*(__stdcall*)(unsigned int);
#else
    using GetString = const unsigned char* (*)(unsigned int);
#endif
    constexpr unsigned int GlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    const unsigned char* text = getString(GlRenderer);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string RendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

WindowPtr OpenWindow(const WindowConfig& config) {
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (config.resizable ? SDL_WINDOW_RESIZABLE : 0);
    WindowPtr window(SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      config.size.w, config.size.h, flags));
    // The failure is logged here, so callers that find no window return without a message of their
    // own.
    if (!window) LogError(std::string("the window cannot be opened: ") + SDL_GetError());
    return window;
}

// SDL's software renderer on a fresh window that has never had an OpenGL context, drawing into the
// system's own window surface rather than through a GL texture.
bool OpenSoftware(const WindowConfig& config, WindowPtr& window, RendererPtr& renderer) {
    // The renderer goes before its window because it draws into that window and must not outlive
    // it.
    renderer.reset();
    window.reset();
    // Set before the renderer is made, because SDL reads this hint when it creates the window's
    // surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window = OpenWindow(config);
    if (!window) return false;
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    // False has two meanings the caller tells apart by `window`: null when no window opened, set
    // when only the renderer failed.
    return renderer != nullptr;
}

}  // namespace

// Returns null on failure. The video session starts first, since windows and renderers need SDL's
// video running.
std::unique_ptr<WindowBackend> WindowBackend::Create(const WindowConfig& config) {
    auto session = SdlVideoSession::Start();
    if (!session) return nullptr;
    WindowPtr window;
    RendererPtr renderer;
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    RendererFacts facts;
    facts.gpuDevicePresent = GpuDevicePresent();
    std::string reason;
    if (asked && *asked) {
        // Whoever set SDL's own renderer variable knows this machine better than the rule below.
        window = OpenWindow(config);
        if (!window) return nullptr;
        // Index -1 leaves the driver to SDL, which then follows the hint; naming an index would
        // bypass it.
        renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
        reason = std::string("as SDL_RENDER_DRIVER asks");
    } else if (auto early = ChooseRendererBeforeProbe(facts)) {
        // Gives up here only without a window, which is already logged. A window without a
        // renderer goes on to the common check below, which logs it.
        if (!OpenSoftware(config, window, renderer) && !window) return nullptr;
        reason = early->reason;
    } else {
        window = OpenWindow(config);
        if (!window) return nullptr;
        renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
        if (renderer) {
            // Both names must be read before OpenSoftware can replace the renderer, and the OpenGL
            // one relies on the context that creating the renderer has just made current. If
            // creation failed, they keep their defaults and ChooseRenderer decides from that.
            facts.acceleratedName = RendererName(renderer.get());
            facts.glRenderer = CurrentGlRenderer();
        } else {
            LogInfo(std::string("no accelerated renderer: ") + SDL_GetError());
        }
        const RendererChoice choice = ChooseRenderer(facts);
        reason = choice.reason;
        // A software choice discards the window just probed and opens another; any other choice
        // keeps the probed renderer, which may still be null and is checked next.
        if (choice.kind == RendererKind::Software && !OpenSoftware(config, window, renderer) && !window)
            return nullptr;
    }
    if (!renderer) {
        LogError(std::string("the window cannot be drawn: ") + SDL_GetError());
        return nullptr;
    }
    LogInfo("Renderer: " + RendererName(renderer.get()) + " (" + reason + ")");
    auto made = std::unique_ptr<WindowBackend>(
        new WindowBackend(std::move(session), std::move(window), std::move(renderer)));
    made->audioOutput = config.audioOutput;
    return made;
}

// In the initialisers a plain `window` means the parameter, already moved from, so `events` reads
// the member through `this`. Members are initialised in the order the class declares them, so
// `window` must be declared before `events`.
WindowBackend::WindowBackend(std::unique_ptr<SdlVideoSession> session, WindowPtr window, RendererPtr renderer)
    : session(std::move(session)),
      window(std::move(window)),
      renderer(std::move(renderer)),
      events(this->window.get()) {}

Size WindowBackend::ScreenSize() const {
    return renderer.OutputSize();
}

void WindowBackend::Present(const DrawList& list) {
    // Textures lost in a device reset are dropped before drawing, so that this frame makes them
    // anew instead of using dead ones.
    if (events.TakeDeviceReset()) renderer.DropTextures();
    renderer.Draw(list);
    SDL_RenderPresent(renderer.Native());
    lastFrame.Assign(list);
}

bool WindowBackend::CaptureFrame(const std::filesystem::path& png) {
    if (lastFrame.Empty()) {
        LogError("frame capture " + png.string() + " cannot be written: no frame has been drawn yet");
        return false;
    }
    // What a window shows after presenting cannot be read back reliably, so the last frame is drawn once
    // more into the back buffer and read from there; it is not presented, so nothing flickers.
    renderer.Draw(lastFrame.List());
    SurfacePtr pixels = renderer.ReadPixels();
    // SDL_image reports through SDL's own error message, so SDL_GetError serves for a failed read
    // and a failed save alike.
    if (!pixels || IMG_SavePNG(pixels.get(), png.string().c_str()) != 0) {
        LogError("frame capture " + png.string() + " cannot be written: " + SDL_GetError());
        return false;
    }
    return true;
}

bool WindowBackend::WaitEvent(std::chrono::steady_clock::time_point deadline, InputEvent& event) {
    return events.Wait(deadline, event);
}

void WindowBackend::PostEvent(const InputEvent& event) {
    events.Post(StampedForPosting(event));
}

bool WindowBackend::OpenFolder(const std::filesystem::path& folder) {
    const std::string link = FileLink(folder);
    // SDL_OpenURL returns 0 once the system has taken the request; that does not show that the
    // folder actually appeared.
    if (SDL_OpenURL(link.c_str()) != 0) {
        LogError("folder " + PrintableLink(link) + " cannot be opened: " + SDL_GetError());
        return false;
    }
    return true;
}

bool WindowBackend::OpenUrl(std::string_view url) {
    // A refused link returns false before anything reaches the system, and nothing is logged here.
    // The copy below gives SDL the terminated string that a string_view does not promise.
    if (!MayOpenLink(url)) return false;
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        LogError("link " + PrintableLink(url) + " cannot be opened: " + SDL_GetError());
        return false;
    }
    return true;
}

AudioDeviceOpener WindowBackend::AudioOutput() const {
    // An opener given in the configuration takes precedence; SDL's device is the fallback when it
    // is empty.
    if (audioOutput) return audioOutput;
    return OpenSdlAudioDevice;
}

Vec2 WindowBackend::MeasureText(std::string_view text, std::string_view font, float fontSize,
                                float wrapWidth) {
    return renderer.MeasureText(text, font, fontSize, wrapWidth);
}

}  // namespace engine
