/*
 * Makes the component known to the global registry, exposing no fields or operations.
 */
#include "apptools/tvcontrols/TVControllers.h"

#include "platform/scene/ComponentRegistry.h"

void TVControllers::Register() {
    engine::ComponentRegistry::Global().Register<TVControllers>("TVControllers");
}
