/*
 * Hands a kit's state name on to its animator; Animator::Play ignores the state it is already in
 * and logs an unknown one.
 */
#include "kits/KitSlides.h"

#include <string>

#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/scene/SceneObject.h"

void PlayKitState(const engine::Component& kit, engine::Animator* animator, const char* state) {
    if (!animator) {
        engine::LogError(kit.TypeName() + " on \"" + kit.Object().Path() + "\": no animator to play \"" +
                         std::string(state) + "\"");
        return;
    }
    animator->Play(state);
}
