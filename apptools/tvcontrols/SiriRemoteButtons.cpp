/*
 * Adds the type to the global registry by name, without fields or operations.
 */
#include "apptools/tvcontrols/SiriRemoteButtons.h"

#include "platform/scene/ComponentRegistry.h"

void SiriRemoteButtons::Register() {
    engine::ComponentRegistry::Global().Register<SiriRemoteButtons>("SiriRemoteButtons");
}
