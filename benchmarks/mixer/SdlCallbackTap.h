// Lets the benchmark call an SDL audio callback itself. SDL_mixer mixes inside the callback it hands to
// SDL_OpenAudioDevice and offers no other way in; this binary wraps SDL_OpenAudioDevice, so that the
// callback and its user data can be taken while the device stays paused, and the mix timed on the
// benchmark's own thread exactly like the engine's.
#pragma once

#include <SDL.h>

namespace engine::audiobench {

struct TappedCallback {
    SDL_AudioCallback callback = nullptr;
    void* userdata = nullptr;
    SDL_AudioDeviceID device = 0;
};

// The callback of the most recent SDL_OpenAudioDevice call in this process.
TappedCallback LastOpenedCallback();

}  // namespace engine::audiobench
