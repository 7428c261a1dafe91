// SDL_Event to InputEvent. Coordinates become drawable pixels: touches arrive normalised to the window,
// mouse positions in window units, which differ from pixels on high-DPI screens.
#include "platform/backend/sdl/SdlEventAdapter.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace engine {

using Clock = std::chrono::steady_clock;

SdlEventAdapter::SdlEventAdapter(SDL_Window* window) : window(window) {
    wakeType = SDL_RegisterEvents(1);
    if (wakeType == static_cast<std::uint32_t>(-1)) wakeType = SDL_USEREVENT;
    lastReportedSize = PixelSize();
    // Without the controller subsystem the app still runs on touch, mouse and keys. Controllers already
    // plugged in are reported as added by SDL's first events.
    controllersUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlEventAdapter::~SdlEventAdapter() {
    controllers.clear();
    if (controllersUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlEventAdapter::ControllerCloser::operator()(_SDL_GameController* controller) const {
    SDL_GameControllerClose(controller);
}

bool SdlEventAdapter::Wait(Clock::time_point deadline, InputEvent& event) {
    SDL_Event sdl;
    while (true) {
        Clock::time_point now = Clock::now();
        int got;
        if (now >= deadline) {
            got = SDL_PollEvent(&sdl);
        } else {
            // SDL waits in whole milliseconds; rounding up never wakes more than one early, and the loop
            // goes round again if the wait ends before the deadline with nothing to show.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            got = SDL_WaitEventTimeout(&sdl, static_cast<int>(std::min<decltype(left)>(left, INT_MAX)));
        }
        if (got) {
            if (sdl.type == wakeType) {
                if (TakePosted(event)) return true;
                continue;
            }
            if (Translate(sdl, event)) {
                event.time = Clock::now();
                return true;
            }
            continue;
        }
        if (Clock::now() >= deadline) {
            // A posted event whose wake could not be queued (SDL's queue was full) is not lost.
            return TakePosted(event);
        }
    }
}

void SdlEventAdapter::Post(const InputEvent& event) {
    {
        std::lock_guard lock(postedMutex);
        posted.push_back(event);
    }
    SDL_Event wake{};
    wake.type = wakeType;
    SDL_PushEvent(&wake);
}

bool SdlEventAdapter::TakePosted(InputEvent& event) {
    std::lock_guard lock(postedMutex);
    if (posted.empty()) return false;
    event = posted.front();
    posted.pop_front();
    return true;
}

bool SdlEventAdapter::TakeDeviceReset() {
    return std::exchange(deviceReset, false);
}

Size SdlEventAdapter::PixelSize() const {
    Size size;
    SDL_GetWindowSizeInPixels(window, &size.w, &size.h);
    return size;
}

Vec2 SdlEventAdapter::WindowToPixels() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    Size pixels = PixelSize();
    if (w <= 0 || h <= 0) return {1, 1};
    return {static_cast<float>(pixels.w) / static_cast<float>(w),
            static_cast<float>(pixels.h) / static_cast<float>(h)};
}

namespace {

Key TranslateKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // Android's back button
            return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        default:
            // The pad keys, by the character they carry in the keyboard's layout.
            if (key >= SDLK_a && key <= SDLK_z)
                return static_cast<Key>(static_cast<int>(Key::A) + (key - SDLK_a));
            if (key >= SDLK_0 && key <= SDLK_9)
                return static_cast<Key>(static_cast<int>(Key::Digit0) + (key - SDLK_0));
            return Key::Unknown;
    }
}

// The D-pad moves like the arrow keys, A confirms like Enter and B goes back like Escape.
Key TranslateControllerButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::Right;
        case SDL_CONTROLLER_BUTTON_A:
            return Key::Enter;
        case SDL_CONTROLLER_BUTTON_B:
            return Key::Escape;
        default:
            return Key::Unknown;
    }
}

}  // namespace

bool SdlEventAdapter::Translate(const SDL_Event& sdl, InputEvent& event) {
    event = InputEvent{};
    switch (sdl.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return TranslateTouch(sdl, event);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return TranslateMouseButton(sdl, event);
        case SDL_MOUSEMOTION:
            return TranslateMouseMotion(sdl, event);
        case SDL_MOUSEWHEEL:
            return TranslateMouseWheel(sdl, event);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return TranslateKeyboardKey(sdl, event);
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            return TranslateControllerKey(sdl, event);
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(sdl.cdevice.which);
            return false;
        case SDL_CONTROLLERDEVICEREMOVED:
            controllers.erase(sdl.cdevice.which);
            return false;
        case SDL_WINDOWEVENT:
            return TranslateWindowChange(sdl, event);
        case SDL_RENDER_DEVICE_RESET:
            deviceReset = true;
            return false;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            event.type = InputEvent::Type::Quit;
            return true;
        default:
            return false;
    }
}

bool SdlEventAdapter::TranslateTouch(const SDL_Event& sdl, InputEvent& event) const {
    // Touches SDL made up from the mouse are dropped; the mouse events themselves are kept.
    if (sdl.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
    event.type = sdl.type == SDL_FINGERDOWN     ? InputEvent::Type::TouchDown
                 : sdl.type == SDL_FINGERMOTION ? InputEvent::Type::TouchMove
                                                : InputEvent::Type::TouchUp;
    Size pixels = PixelSize();
    event.pointerId = sdl.tfinger.fingerId;
    event.x = sdl.tfinger.x * static_cast<float>(pixels.w);
    event.y = sdl.tfinger.y * static_cast<float>(pixels.h);
    // Screens that do not sense pressure report 0 or 1 throughout; only a value between says how hard the
    // finger presses.
    if (sdl.tfinger.pressure > 0.0f && sdl.tfinger.pressure < 1.0f) event.pressure = sdl.tfinger.pressure;
    return true;
}

bool SdlEventAdapter::TranslateMouseButton(const SDL_Event& sdl, InputEvent& event) const {
    if (sdl.button.which == SDL_TOUCH_MOUSEID) return false;
    Vec2 scale = WindowToPixels();
    event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
    // SDL numbers left, middle, right as 1, 2, 3; the engine counts from 0 in the same order.
    event.button = sdl.button.button - SDL_BUTTON_LEFT;
    event.x = static_cast<float>(sdl.button.x) * scale.x;
    event.y = static_cast<float>(sdl.button.y) * scale.y;
    return true;
}

bool SdlEventAdapter::TranslateMouseMotion(const SDL_Event& sdl, InputEvent& event) const {
    if (sdl.motion.which == SDL_TOUCH_MOUSEID) return false;
    Vec2 scale = WindowToPixels();
    event.type = InputEvent::Type::MouseMove;
    event.x = static_cast<float>(sdl.motion.x) * scale.x;
    event.y = static_cast<float>(sdl.motion.y) * scale.y;
    return true;
}

bool SdlEventAdapter::TranslateMouseWheel(const SDL_Event& sdl, InputEvent& event) const {
    if (sdl.wheel.which == SDL_TOUCH_MOUSEID) return false;
    Vec2 scale = WindowToPixels();
    float flip = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
    event.type = InputEvent::Type::MouseWheel;
    event.wheelX = sdl.wheel.preciseX * flip;
    event.wheelY = sdl.wheel.preciseY * flip;
    event.x = static_cast<float>(sdl.wheel.mouseX) * scale.x;
    event.y = static_cast<float>(sdl.wheel.mouseY) * scale.y;
    return true;
}

bool SdlEventAdapter::TranslateKeyboardKey(const SDL_Event& sdl, InputEvent& event) const {
    // Held keys repeat; only the press itself is a key going down.
    if (sdl.key.repeat) return false;
    Key key = TranslateKey(sdl.key.keysym.sym);
    if (key == Key::Unknown) return false;
    event.type = sdl.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    event.key = key;
    return true;
}

bool SdlEventAdapter::TranslateControllerKey(const SDL_Event& sdl, InputEvent& event) const {
    Key key = TranslateControllerButton(sdl.cbutton.button);
    if (key == Key::Unknown) return false;
    event.type = sdl.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    event.key = key;
    return true;
}

void SdlEventAdapter::OpenController(int deviceIndex) {
    // The event names a device index; the controller is known by its instance id from then on.
    if (SDL_GameController* opened = SDL_GameControllerOpen(deviceIndex)) {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(opened));
        controllers[id].reset(opened);
    }
}

bool SdlEventAdapter::TranslateWindowChange(const SDL_Event& sdl, InputEvent& event) {
    // A window uncovered again shows what it shows only if it is drawn again: reported as a resize to the
    // same size, which makes the next frame draw.
    const bool exposed = sdl.window.event == SDL_WINDOWEVENT_EXPOSED;
    if (sdl.window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
        sdl.window.event != SDL_WINDOWEVENT_DISPLAY_CHANGED && !exposed)
        return false;
    // Moving to a screen of another density changes the pixels without changing the window size, and one
    // resize can be reported more than once: only a real change is passed on.
    Size pixels = PixelSize();
    if (pixels == lastReportedSize && !exposed) return false;
    lastReportedSize = pixels;
    event.type = InputEvent::Type::Resize;
    event.x = static_cast<float>(pixels.w);
    event.y = static_cast<float>(pixels.h);
    return true;
}

}  // namespace engine
