// Sets SDL's hints and starts its video and event subsystems.
#include "platform/backend/sdl/SdlVideoSession.h"

#include <SDL.h>

#include <string>

#include "platform/base/Log.h"

namespace engine {

std::unique_ptr<SdlVideoSession> SdlVideoSession::Start() {
    // One touch must be one input: SDL would otherwise add a mouse event for every touch and a touch
    // for every mouse click, and a pad would be struck twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that focuses the window also plays: nobody should have to click a pad twice.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // On Android the back button arrives as a key (which the app treats as Escape) instead of ending it.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // The frame loop paces itself and waits on input between frames; vsync would block it in Present.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogError(std::string("the window cannot be opened: SDL video did not start: ") + SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlVideoSession>(new SdlVideoSession());
}

SdlVideoSession::~SdlVideoSession() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace engine
