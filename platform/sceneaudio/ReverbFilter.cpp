#include "platform/sceneaudio/ReverbFilter.h"

#include "platform/runtime/Engine.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

void ReverbFilter::SetEnabled(bool on) {
    enabled = on;
    if (Engine* e = Engine::Current(); e && e->Audio()) e->Audio()->SetReverbEnabled(on);
}

void ReverbFilter::OnCreate() { SetEnabled(enabled); }

void ReverbFilter::Register() {
    ComponentRegistry::Global().Register<ReverbFilter>("ReverbFilter").Field("enabled", &ReverbFilter::enabled);
}

}  // namespace engine
