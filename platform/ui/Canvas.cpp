#include "platform/ui/Canvas.h"

#include "platform/scene/ComponentRegistry.h"

namespace engine {

void Canvas::Register() { ComponentRegistry::Global().Register<Canvas>("Canvas").Field("sortOrder", &Canvas::sortOrder); }

}  // namespace engine
