// The drawing side of a component type: what it puts into a frame at its object's place on screen.
// A type that implements it is drawn, and hit by pointers, with no edit to the renderer.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/render/DrawList.h"

namespace engine {

// Where an object is drawn this frame, as the layout placed it.
struct DrawSite {
    RectF rect;            // screen pixels, animation included
    float alpha = 1;       // the animator alphas from the root down to the object
    bool clipped = false;  // drawn only inside `clip` (content of a scroll view)
    RectF clip;
    float pixelScale = 1;   // pixels per reference unit here, animated scale included
    bool portrait = false;  // the screen is portrait (width not above height)
};

class Drawable {
public:
    virtual ~Drawable() = default;
    // Adds this frame's commands; runs only while the object is not faded out entirely.
    virtual void Draw(const DrawSite& site, DrawList& list) const = 0;
    // Lists the sprites that may show here soon, so the backend prepares them ahead; runs every frame
    // the object is laid out, faded out or not.
    virtual void ListAhead(const DrawSite& site, DrawList& list) const {
        (void)site;
        (void)list;
    }
    // Whether a pointer over the object stops at it (and goes to its object's handlers).
    virtual bool CatchesPointers() const { return false; }
};

}  // namespace engine
