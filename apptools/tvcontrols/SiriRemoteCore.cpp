/*
 * Enters this component in the shared registry; its name is all it binds.
 */
#include "apptools/tvcontrols/SiriRemoteCore.h"

#include "platform/scene/ComponentRegistry.h"

void SiriRemoteCore::Register() {
    engine::ComponentRegistry::Global().Register<SiriRemoteCore>("SiriRemoteCore");
}
