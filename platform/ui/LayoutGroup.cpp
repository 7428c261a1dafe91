/*
 * Measures the shown children along one axis, then places them one after another around the
 * parent's centre.
 */
#include "platform/ui/LayoutGroup.h"

#include <vector>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace engine {

void LayoutGroup::Arrange(SceneObject& object) const {
    std::vector<RectTransform*> shown;
    for (int i = 0; i < object.ChildCount(); ++i) {
        SceneObject* child = object.Child(i);
        if (child->ActiveSelf() && !child->Destroyed()) shown.push_back(&child->Rect());
    }
    // Also keeps size() - 1 below from wrapping around at zero.
    if (shown.empty()) return;
    auto along = [this](Vec2& v) -> float& { return vertical ? v.y : v.x; };
    float total = spacing * static_cast<float>(shown.size() - 1);
    for (RectTransform* r : shown) total += along(r->sizeDelta);
    // Sizes 100 and 50 with spacing 10 total 160: the run starts at -80, and the centres land at
    // -30 and 55.
    float at = -total / 2;
    for (RectTransform* r : shown) {
        float size = along(r->sizeDelta);
        along(r->anchorMin) = along(r->anchorMax) = 0.5f;
        along(r->pivot) = 0.5f;
        along(r->position) = at + size / 2;
        at += size + spacing;
    }
}

void LayoutGroup::Register() {
    ComponentRegistry::Global()
        .Register<LayoutGroup>("LayoutGroup")
        .Field("vertical", &LayoutGroup::vertical)
        .Field("spacing", &LayoutGroup::spacing);
}

}  // namespace engine
