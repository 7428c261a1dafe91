// The one place that reads SDL's events: waits for them with the frame's deadline and turns touch,
// mouse, key, game-controller, window and quit events into InputEvents in drawable pixels. A game
// controller's D-pad and A and B buttons are reported as the arrow keys, Enter and Escape (back), so a TV
// box's controller works the menus as a remote does. Events posted by other threads travel through SDL's
// queue too, so they wake the wait at once and keep their order.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/Geometry.h"
#include "platform/input/InputEvent.h"

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;

namespace engine {

class SdlEventAdapter {
public:
    // Events are converted for `window`, which must outlive the adapter. Main thread.
    explicit SdlEventAdapter(SDL_Window* window);
    // Closes the game controllers it opened.
    ~SdlEventAdapter();
    SdlEventAdapter(const SdlEventAdapter&) = delete;
    SdlEventAdapter& operator=(const SdlEventAdapter&) = delete;

    // Returns the next event with an engine meaning, waiting at most until about the deadline (at most a
    // millisecond past it, as SDL waits in whole milliseconds); false when none came. Main thread.
    bool Wait(std::chrono::steady_clock::time_point deadline, InputEvent& event);

    // Queues a copy of the event and wakes Wait. Any thread.
    void Post(const InputEvent& event);

    // Converts one SDL event; false for the many kinds the engine has no use for. Main thread.
    bool Translate(const SDL_Event& sdl, InputEvent& event);

    // True once after SDL reported that the renderer lost its textures. Main thread.
    bool TakeDeviceReset();

private:
    // One kind of event each, as Translate sorts them; false when the event means nothing to the engine.
    bool TranslateTouch(const SDL_Event& sdl, InputEvent& event) const;
    bool TranslateMouseButton(const SDL_Event& sdl, InputEvent& event) const;
    bool TranslateMouseMotion(const SDL_Event& sdl, InputEvent& event) const;
    bool TranslateMouseWheel(const SDL_Event& sdl, InputEvent& event) const;
    bool TranslateKeyboardKey(const SDL_Event& sdl, InputEvent& event) const;
    bool TranslateControllerKey(const SDL_Event& sdl, InputEvent& event) const;
    bool TranslateWindowChange(const SDL_Event& sdl, InputEvent& event);
    void OpenController(int deviceIndex);

    bool TakePosted(InputEvent& event);
    Vec2 WindowToPixels() const;
    Size PixelSize() const;

    struct ControllerCloser {
        void operator()(_SDL_GameController* controller) const;
    };

    SDL_Window* window;
    std::uint32_t wakeType;
    bool controllersUp = false;
    // The game controllers plugged in, by joystick instance id; opened as SDL reports them.
    std::map<std::int32_t, std::unique_ptr<_SDL_GameController, ControllerCloser>> controllers;
    Size lastReportedSize;
    bool deviceReset = false;
    std::mutex postedMutex;
    std::deque<InputEvent> posted;  // guarded by postedMutex; one wake event is in SDL's queue for each
};

}  // namespace engine
