/*
 * Places every live object of the scene on the screen and turns the result into drawing and hit
 * testing. Update walks down from the root's children; LayOut stores each object's pixel
 * rectangle, alpha and scale on the object and appends it to a layer, and the layers are then
 * sorted by their canvas order. BuildDrawList reads that list back to front and HitTest reads it
 * front to back, so what is drawn on top is also hit first. Both see the scene as the last Update
 * left it, so Update must run first.
 */
#include "platform/ui/SceneView.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLabel.h"

namespace engine {
namespace {

// The anchors span a part of the parent, sizeDelta grows or shrinks that span, and position moves
// the pivot. With anchors 0 and 1 across a parent 800 wide at x 0, a sizeDelta of -40 and a pivot
// of 0.5, the width is 760, the pivot lies at 400 and the left edge at 20.
RectF AnchoredRect(const RectPlacement& r, const RectF& parent) {
    float minX = parent.x + r.anchorMin.x * parent.w, maxX = parent.x + r.anchorMax.x * parent.w;
    float minY = parent.y + r.anchorMin.y * parent.h, maxY = parent.y + r.anchorMax.y * parent.h;
    float w = (maxX - minX) + r.sizeDelta.x, h = (maxY - minY) + r.sizeDelta.y;
    float px = minX + (maxX - minX) * r.pivot.x + r.position.x;
    float py = minY + (maxY - minY) * r.pivot.y + r.position.y;
    // Only the side that is too long shrinks, and it shrinks about the pivot: a 16 to 9 ratio in a
    // 400 by 400 rectangle keeps the width and cuts the height to 225.
    if (r.keepAspect.x > 0 && r.keepAspect.y > 0 && w > 0 && h > 0) {
        float ratio = r.keepAspect.x / r.keepAspect.y;
        if (w / h > ratio)
            w = h * ratio;
        else
            h = w / ratio;
    }
    return {px - w * r.pivot.x, py - h * r.pivot.y, std::max(0.f, w), std::max(0.f, h)};
}

}  // namespace

void SceneView::Update(Scene& scene, Size screen, Vec2 reference) {
    // A screen size of zero is raised to one pixel, which keeps the scale above zero for the
    // divisions below.
    float w = static_cast<float>(std::max(1, screen.w)), h = static_cast<float>(std::max(1, screen.h));
    // A 1920 by 1080 screen with a 1080 by 1920 reference gives a scale of 1, and so a canvas of
    // 1920 by 1080 units.
    scale = std::sqrt((w / reference.x) * (h / reference.y));
    scene.Context().pixelsPerUnit = scale;
    // The orientation rule: a screen is landscape only when it is wider than it is high.
    portraitScreen = screen.w <= screen.h;
    scene.Context().portraitScreen = portraitScreen;
    layers.clear();
    // The first layer, order 0, takes the objects that have no Canvas on them or above them.
    layers.push_back({0, {}});
    viewports.clear();
    // The scene keeps its scroll views by type: finding them casts no component.
    if (const ComponentType* scrollViews = RegisteredType<ScrollView>()) {
        // The viewports are gathered before the walk because LayOut must know, on reaching an
        // object, whether to clip its children.
        for (Component* c : scene.CreatedOfType(*scrollViews)) {
            auto* sv = static_cast<ScrollView*>(c);
            if (sv->viewport && !c->Object().Destroyed() && c->Object().ActiveInHierarchy())
                viewports.push_back(sv->viewport);
        }
    }
    RectF canvasRect{0, 0, w / scale, h / scale};
    Transform root{scale, {0, 0}};
    SceneObject& top = scene.Root();
    top.screenRect = {0, 0, w, h};
    top.alpha = 1;
    // The root gets its rectangle in pixels here and is never listed as an item, so it is neither
    // drawn nor hit.
    for (int i = 0; i < top.ChildCount(); ++i) LayOut(*top.Child(i), canvasRect, root, 1, 0, false, {});
    // Sorting waits until the walk is over because LayOut refers to layers by index. Being stable,
    // it keeps canvases of equal order in tree order.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& a, const Layer& b) { return a.sortOrder < b.sortOrder; });
}

void SceneView::LayOut(SceneObject& object, const RectF& parentRect, const Transform& parentTransform,
                       float parentAlpha, int layer, bool clipped, RectF clip) {
    // The whole subtree is skipped, and its objects keep the rectangles of an earlier layout.
    if (!object.ActiveSelf() || object.Destroyed()) return;
    RectTransform& rt = object.Rect();
    const RectPlacement place = rt.For(portraitScreen);
    RectF rect = AnchoredRect(place, parentRect);
    // Animation shifts the finished rectangle and leaves the placement alone; a fraction of 1
    // moves it by the parent's full width.
    rect.x += rt.animOffset.x + rt.animOffsetFraction.x * parentRect.w;
    rect.y += rt.animOffset.y + rt.animOffsetFraction.y * parentRect.h;

    // Animated scale acts about the pivot and carries down to the children.
    Vec2 pivot{rect.x + rect.w * rt.pivot.x, rect.y + rect.h * rt.pivot.y};
    Transform own = parentTransform;
    // The added offset holds the pivot still: with the pivot at 100 and a scale of 0.5 the offset
    // is 50, so 100 maps to 100 while 0 maps to 50.
    if (rt.animScale != 1) {
        float s = rt.animScale;
        Vec2 shifted = parentTransform.Apply({pivot.x * (1 - s), pivot.y * (1 - s)});
        own.a = parentTransform.a * s;
        own.b = shifted;
    }

    // The text is measured in pixels at its final scale, then the height is turned back into
    // units. It is written to both placements, so the next Update starts from it in either
    // orientation.
    if (auto* label = RegisteredComponent<TextLabel>(object); label && label->fitHeight && measure) {
        float px = label->fontSize * own.a;
        Vec2 size = measure(label->text, label->font, px, label->wrap ? rect.w * own.a : 0);
        rect.h = own.a > 0 ? size.y / own.a : 0;
        rt.sizeDelta.y = rect.h;
        if (rt.portrait) rt.portrait->sizeDelta.y = rect.h;
    }

    // Draw has no measurer, so the size it needs for the plate is left on the label here.
    if (auto* label = RegisteredComponent<TextLabel>(object); label && label->plate.a > 0 && measure) {
        const float px = label->fontSize * own.a;
        label->measuredPx = measure(label->text, label->font, px, label->wrap ? rect.w * own.a : 0);
    }

    Vec2 topLeft = own.Apply({rect.x, rect.y});
    object.screenRect = {topLeft.x, topLeft.y, rect.w * own.a, rect.h * own.a};
    object.alpha = parentAlpha * rt.animAlpha;
    object.pixelScale = own.a;

    // The object and its subtree go into a new layer, which is sorted among all layers, not inside
    // its parent's. The index is passed by value, so siblings stay in the parent's layer.
    if (auto* canvas = RegisteredComponent<Canvas>(object)) {
        layers.push_back({canvas->sortOrder, {}});
        layer = static_cast<int>(layers.size()) - 1;
    }
    // Listing the object before its children puts it behind them. A viewport is listed with the
    // clip from outside it, since its own clip starts below.
    layers[layer].items.push_back({&object, clipped, clip, own.a});

    // Everything inside a scroll view's viewport is drawn and hit only inside the viewport.
    if (std::find(viewports.begin(), viewports.end(), &object) != viewports.end()) {
        // A viewport inside another shows only where the two overlap.
        clip = clipped ? clip.Intersect(object.screenRect) : object.screenRect;
        clipped = true;
    }
    // An object that keeps an aspect ratio is a drawing of that design size scaled to fit: its children
    // are laid out in the design's own units, so they scale with it.
    RectF childSpace = rect;
    // For a design 1600 wide shown 800 units wide the factor is 0.5, and the design's origin falls
    // on the object's top-left corner.
    Transform childTransform = own;
    if (place.keepAspect.x > 0 && place.keepAspect.y > 0 && rect.w > 0) {
        float f = rect.w / place.keepAspect.x;
        childSpace = {0, 0, place.keepAspect.x, place.keepAspect.y};
        childTransform.a = own.a * f;
        childTransform.b = own.Apply({rect.x, rect.y});
    }
    // This comes before the loop because the loop reads the children's placements; a change made
    // later would show only at the next Update.
    if (auto* group = object.GetComponent<LayoutGroup>()) group->Arrange(object);
    for (int i = 0; i < object.ChildCount(); ++i)
        LayOut(*object.Child(i), childSpace, childTransform, object.alpha, layer, clipped, clip);
}

std::vector<SceneObject*> SceneView::DrawOrder() const {
    std::vector<SceneObject*> out;
    for (auto& l : layers)
        for (auto& item : l.items) out.push_back(item.object);
    return out;
}

void SceneView::BuildDrawList(DrawList& list) const {
    list.Clear();
    for (auto& layer : layers) {
        for (auto& item : layer.items) {
            SceneObject& o = *item.object;
            DrawSite site{o.ScreenRect(), o.Alpha(),       item.clipped,
                          item.clip,      item.pixelScale, portraitScreen};
            // Every component that draws lists what it may show soon, even faded out, then draws in the
            // order of the object's components.
            for (auto& c : o.Components())
                if (const Drawable* d = DrawableOf(*c)) d->ListAhead(site, list);
            // A faded-out object gets no focus frame either.
            if (o.Alpha() <= 0) continue;
            for (auto& c : o.Components())
                if (const Drawable* d = DrawableOf(*c)) d->Draw(site, list);
            if (&o == focusedObject) AddFocusFrame(list, o.ScreenRect(), o.Alpha(), item);
        }
    }
}

void SceneView::AddFocusFrame(DrawList& list, const RectF& r, float alpha, const Item& item) const {
    // A bright frame just outside the control, drawn with it, so whatever lies above still covers it.
    float t = std::max(3.f, 7 * item.pixelScale);
    // At a pixel scale of 1 the frame is 7 pixels thick with a gap of 4.2, so it reaches 11.2
    // pixels beyond the control.
    float gap = t * 0.6f;
    RectF outer{r.x - gap - t, r.y - gap - t, r.w + 2 * (gap + t), r.h + 2 * (gap + t)};
    // The upright sides stop short of the top and bottom bars, so no corner is painted twice when
    // the frame is translucent.
    const RectF sides[] = {{outer.x, outer.y, outer.w, t},
                           {outer.x, outer.y + outer.h - t, outer.w, t},
                           {outer.x, outer.y + t, t, outer.h - 2 * t},
                           {outer.x + outer.w - t, outer.y + t, t, outer.h - 2 * t}};
    for (const RectF& side : sides) {
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::Fill;
        cmd.rect = side;
        cmd.color = {1.0f, 0.8f, 0.2f, alpha};
        cmd.clipped = item.clipped;
        cmd.clip = item.clip;
        list.commands.push_back(cmd);
    }
}

SceneObject* SceneView::HitTest(Vec2 point) const {
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
        for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) {
            SceneObject& o = *it->object;
            // An object may have been destroyed or switched off since the list was built.
            if (o.Destroyed() || !o.ActiveInHierarchy()) continue;
            bool target = false;
            for (auto& c : o.Components())
                if (const Drawable* d = DrawableOf(*c)) target = target || d->CatchesPointers();
            if (!target || !o.ScreenRect().Contains(point)) continue;
            // The part of an object scrolled out of its viewport must not take the pointer.
            if (it->clipped && !it->clip.Contains(point)) continue;
            return &o;
        }
    }
    return nullptr;
}

}  // namespace engine
