/*
 * Makes the built-in component types known by calling each one's static Register explicitly, so
 * nothing here relies on static initialisation order. The registry lists types it did not hold
 * before in the order of these calls.
 */
#include "platform/runtime/EngineComponents.h"

#include "platform/anim/Animator.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/sceneaudio/ReverbFilter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLabel.h"

namespace engine {

void RegisterEngineComponents() {
    Image::Register();
    TextLabel::Register();
    Canvas::Register();
    Button::Register();
    ScrollView::Register();
    LayoutGroup::Register();
    EventSystem::Register();
    FocusGroup::Register();
    Animator::Register();
    AudioSource::Register();
    ReverbFilter::Register();
}

}  // namespace engine
