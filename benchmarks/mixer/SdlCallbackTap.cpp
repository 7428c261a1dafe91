// The wrapper around SDL_OpenAudioDevice: it records the callback, then opens the device as SDL would.
#include "benchmarks/mixer/SdlCallbackTap.h"

#include <dlfcn.h>

namespace engine::audiobench {
namespace {

// Calls to SDL_OpenAudioDevice that bind to the definition below are forwarded to SDL, then
// overwrite one static record. LastOpenedCallback returns a copy, so read it before another device
// is opened.
TappedCallback& Last() {
    static TappedCallback last;
    return last;
}

}  // namespace

TappedCallback LastOpenedCallback() {
    return Last();
}

}  // namespace engine::audiobench

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                                 int allowed_changes) {
    using OpenFn = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    // RTLD_NEXT looks past this definition; a plain call by name would recurse.
    static const auto real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    const SDL_AudioDeviceID id = real(device, iscapture, desired, obtained, allowed_changes);
    auto& last = engine::audiobench::Last();
    // Recorded even when opening failed, with device 0.
    last = {desired ? desired->callback : nullptr, desired ? desired->userdata : nullptr, id};
    return id;
}
