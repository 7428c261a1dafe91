/*
 * Registers the component under its type name, with no field or operation bound.
 */
#include "apptools/tvcontrols/AndroidControllers.h"

#include "platform/scene/ComponentRegistry.h"

void AndroidControllers::Register() {
    engine::ComponentRegistry::Global().Register<AndroidControllers>("AndroidControllers");
}
