/*
 * Ties the type to its scene name alone; no fields are bound.
 */
#include "apptools/tvcontrols/InEditorTVTesting.h"

#include "platform/scene/ComponentRegistry.h"

void InEditorTVTesting::Register() {
    engine::ComponentRegistry::Global().Register<InEditorTVTesting>("InEditorTVTesting");
}
