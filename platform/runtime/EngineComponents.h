// Registers the engine's own component types (images, labels, canvases, buttons, scroll views, the
// event system, animators and audio) with the component registry. Idempotent.
#pragma once

namespace engine {

void RegisterEngineComponents();

}  // namespace engine
