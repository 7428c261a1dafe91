/*
 * Registers the marker component by name; it has no fields to read.
 */
#include "platform/ui/FocusGroup.h"

#include "platform/scene/ComponentRegistry.h"

namespace engine {

void FocusGroup::Register() {
    ComponentRegistry::Global().Register<FocusGroup>("FocusGroup");
}

}  // namespace engine
