// The SDL output device.
#include "platform/backend/sdl/SdlAudioDevice.h"

#include <algorithm>
#include <bit>

namespace engine {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(const AudioDeviceRequest& request,
                                                     AudioRenderer& renderer, std::string& error) {
    std::unique_ptr<SdlAudioDevice> self(new SdlAudioDevice(renderer));
    // SDL counts initialisations per subsystem, so this pairs with the QuitSubSystem in the destructor
    // whatever else in the process uses SDL.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("cannot start SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    self->subsystemUp = true;

    // SDL raises its audio thread to "time critical"; with this hint that means real-time scheduling
    // where the system grants it, rather than a better nice value. A hint set by the user stands.
    SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1", SDL_HINT_DEFAULT);

    SDL_AudioSpec want{};
    want.freq = request.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(request.bufferFrames, 1, 32768));
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = self.get();
    SDL_AudioSpec have{};
    // The format and channel count are fixed (SDL converts if the hardware wants another); the rate
    // follows the device when it insists, and the engine adapts to it. So does the buffer, but only for
    // a power-of-two request: SDL rounds the buffer of a driver that takes only powers of two (its dummy
    // driver among them) up to the next one and then, with the buffer allowed to change, hands the
    // callback the rounded length in a work buffer still sized for the one asked for, so every block
    // would be written past that buffer's end. Any other request keeps its size at the callback, and
    // SDL reblocks between it and whatever the device runs at.
    int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
    if (std::has_single_bit(static_cast<unsigned>(request.bufferFrames)))
        allowed |= SDL_AUDIO_ALLOW_SAMPLES_CHANGE;
    self->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
    if (self->device == 0) {
        error = std::string("cannot open an SDL audio device: ") + SDL_GetError();
        return nullptr;
    }
    self->sampleRate = have.freq;
    self->bufferFrames = have.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    self->description = std::string("SDL driver ") + (driver ? driver : "unknown");
    return self;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device != 0) SDL_CloseAudioDevice(device);
    if (subsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Start() {
    SDL_PauseAudioDevice(device, 0);
}

void SDLCALL SdlAudioDevice::Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    // The length of this call's buffer, whatever was asked or reported at the open.
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    if (frames > 0) self->renderer.RenderAudio(reinterpret_cast<float*>(stream), frames);
}

std::unique_ptr<AudioDevice> OpenSdlAudioDevice(const AudioDeviceRequest& request, AudioRenderer& renderer,
                                                std::string& error) {
    return SdlAudioDevice::Open(request, renderer, error);
}

}  // namespace engine
