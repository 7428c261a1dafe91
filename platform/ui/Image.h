// A sprite drawn over its object's rectangle, tinted by a colour; by default it also catches pointers.
#pragma once

#include <vector>

#include "platform/base/Geometry.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"
#include "platform/scene/Drawable.h"
#include "platform/scene/Dumpable.h"

namespace engine {

class Image : public Component, public Drawable, public Dumpable {
public:
    Sprite sprite;
    // The picture drawn instead of `sprite` on a portrait screen, when set (a kit's upright background).
    Sprite portraitSprite;
    Color color = Color::White();
    bool raycastTarget = true;
    // Sprites the image may be switched to (a pad's struck picture). They are never drawn for this, but
    // the renderer prepares them at the image's size, so the first switch shows at once.
    std::vector<Sprite> alternates;
    // Set by a button on the same object: its state colour, multiplied with `color` when drawn.
    Color stateTint = Color::White();

    void Draw(const DrawSite& site, DrawList& list) const override;
    void ListAhead(const DrawSite& site, DrawList& list) const override;
    bool CatchesPointers() const override { return raycastTarget; }
    void Dump(nlohmann::json& entry) const override;
    // The sprite this image shows on a screen of the given orientation.
    const Sprite& Shown(bool portraitScreen) const {
        return portraitScreen && !portraitSprite.Empty() ? portraitSprite : sprite;
    }

    static void Register();
};

}  // namespace engine
