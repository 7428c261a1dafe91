/*
 * Registration is by name only, so a scene can set no field through it.
 */
#include "apptools/tvcontrols/SiriRemoteSwipe.h"

#include "platform/scene/ComponentRegistry.h"

void SiriRemoteSwipe::Register() {
    engine::ComponentRegistry::Global().Register<SiriRemoteSwipe>("SiriRemoteSwipe");
}
