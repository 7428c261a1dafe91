#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace engine {

// The content's extent is the larger of its own rectangle and the space its children take below its
// top-left corner, so content that grows with its text scrolls as far as the text goes.
Vec2 ScrollView::Range() const {
    if (!content || !viewport) return {0, 0};
    const RectF& c = content->ScreenRect();
    const RectF& v = viewport->ScreenRect();
    float w = c.w, h = c.h;
    for (int i = 0; i < content->ChildCount(); ++i) {
        const SceneObject* child = content->Child(i);
        if (!child->ActiveInHierarchy()) continue;
        const RectF& r = child->ScreenRect();
        w = std::max(w, r.x + r.w - c.x);
        h = std::max(h, r.y + r.h - c.y);
    }
    float unitsPerPixel = 1 / std::max(1e-6f, Object().OwnerScene().Context().pixelsPerUnit);
    return {std::max(0.f, (w - v.w) * unitsPerPixel), std::max(0.f, (h - v.h) * unitsPerPixel)};
}

void ScrollView::Clamp() {
    if (!content) return;
    Vec2 range = Range();
    Vec2& p = content->Rect().position;
    // Scrolling moves the content up and left: its position runs from 0 down to -range.
    p.x = horizontal ? std::clamp(p.x, -range.x, 0.f) : p.x;
    p.y = vertical ? std::clamp(p.y, -range.y, 0.f) : p.y;
}

void ScrollView::DragBy(Vec2 pixels) {
    if (!content) return;
    float unitsPerPixel = 1 / std::max(1e-6f, Object().OwnerScene().Context().pixelsPerUnit);
    if (horizontal) content->Rect().position.x += pixels.x * unitsPerPixel;
    if (vertical) content->Rect().position.y += pixels.y * unitsPerPixel;
    Clamp();
}

void ScrollView::WheelBy(Vec2 notches) {
    if (!content) return;
    if (horizontal) content->Rect().position.x += notches.x * wheelStep;
    // A wheel turned away from the user (positive) scrolls up, towards the start.
    if (vertical) content->Rect().position.y += notches.y * wheelStep;
    Clamp();
}

Vec2 ScrollView::NormalizedPosition() const {
    if (!content) return {0, 0};
    Vec2 range = Range();
    Vec2 p = content->Rect().position;
    return {range.x > 0 ? -p.x / range.x : 0, range.y > 0 ? -p.y / range.y : 0};
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
    if (!content) return;
    Vec2 range = Range();
    if (horizontal) content->Rect().position.x = -std::clamp(position.x, 0.f, 1.f) * range.x;
    if (vertical) content->Rect().position.y = -std::clamp(position.y, 0.f, 1.f) * range.y;
}

void ScrollView::Register() {
    ComponentRegistry::Global()
        .Register<ScrollView>("ScrollView")
        .Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("wheelStep", &ScrollView::wheelStep);
}

}  // namespace engine
