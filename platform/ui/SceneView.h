// Lays the scene out on the screen and orders it for drawing and for hit testing. Lengths in the scene
// are reference units: the reference resolution is scaled to the screen by the geometric mean of the
// width and height ratios, so one scene fits landscape, portrait and square screens.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/render/DrawList.h"

namespace engine {

class Scene;
class SceneObject;

class SceneView {
public:
    using TextMeasurer =
        std::function<Vec2(std::string_view text, std::string_view font, float px, float wrapPx)>;

    void SetTextMeasurer(TextMeasurer measurer) { measure = std::move(measurer); }

    // Computes every active object's screen rectangle and alpha and the drawing order, and tells the scene
    // the scale it was laid out at.
    void Update(Scene& scene, Size screen, Vec2 referenceResolution);

    // Pixels per reference unit, as of the last update.
    float Scale() const { return scale; }
    // Whether the last Update laid the scene out for a portrait screen (width not above height).
    bool PortraitScreen() const { return portraitScreen; }

    // Each component that draws (see Drawable) adds its commands, object by object in drawing order.
    void BuildDrawList(DrawList& list) const;

    // The topmost object under the point that catches pointers (a component that draws and catches them,
    // such as an image or label with raycastTarget), or null.
    SceneObject* HitTest(Vec2 point) const;

    // The object drawn with a focus frame around it (keyboard and remote navigation), or null.
    void SetFocus(const SceneObject* object) { focusedObject = object; }

    // The objects in drawing order, back to front, as of the last update.
    std::vector<SceneObject*> DrawOrder() const;

private:
    struct Item {
        SceneObject* object;
        bool clipped;
        RectF clip;
        float pixelScale;  // pixels per reference unit here, animated scale included
    };
    struct Layer {
        int sortOrder;
        std::vector<Item> items;
    };
    struct Transform {
        float a = 1;  // uniform scale
        Vec2 b;       // offset
        Vec2 Apply(Vec2 p) const { return {a * p.x + b.x, a * p.y + b.y}; }
    };

    void AddFocusFrame(DrawList& list, const RectF& rect, float alpha, const Item& item) const;
    void LayOut(SceneObject& object, const RectF& parentRect, const Transform& parentTransform,
                float parentAlpha, int layer, bool clipped, RectF clip);

    TextMeasurer measure;
    float scale = 1;
    bool portraitScreen = false;
    const SceneObject* focusedObject = nullptr;
    std::vector<Layer> layers;
    std::vector<SceneObject*> viewports;
};

}  // namespace engine
