// The slides that move a kit on and off the screen, shared by the three kit components.
#pragma once

namespace engine {
class Animator;
class Component;
}  // namespace engine

// Plays `state` ("InScreen", "SlideIn", "SlideOut") on the kit's animator. A kit without one logs the
// kit's type and place and stays where it is. Main thread.
void PlayKitState(const engine::Component& kit, engine::Animator* animator, const char* state);
