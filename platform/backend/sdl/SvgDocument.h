// What can be known of an SVG file without rasterising it: the size its root element declares, and, for
// artwork laid out flat under its root, horizontal bands of the picture as documents of their own, so
// that one large raster can be made in pieces on several threads at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"

namespace engine {

class SvgDocument {
public:
    // Reads the root element and indexes the simple shapes directly under it. Never fails: what cannot
    // be read is only not known, and the rasteriser still has the final word on the file.
    explicit SvgDocument(std::string bytes);

    const std::string& Bytes() const { return bytes; }

    // The picture's own size in pixels at 96 per inch, as SDL_image's rasteriser takes it: the root's
    // width and height (a plain number or one in px, in, cm, mm, pt or pc), each one that is missing taken
    // from the viewBox. Nothing when the root tells neither (a percentage, an em, no attributes at all).
    std::optional<Vec2> DeclaredSize() const { return declared; }

    // Whether Band can cut this picture: its root declares its size, maps its viewBox without stretching
    // or centring it, and carries no other attribute that a band's root would have to repeat.
    bool CanBand() const { return bandable; }

    // A document of the same picture that shows only its rows [top, top + height), in the picture's own
    // pixels (DeclaredSize), at full width. Circles, ellipses, rectangles and lines directly under the
    // root that lie wholly outside those rows, by more than `margin` pixels, are left out since they
    // paint nothing there; everything else is kept as written. Only when CanBand().
    std::string Band(float top, float height, float margin) const;

    // How many shapes Band may leave out, for tests.
    std::size_t PrunableShapes() const { return shapes.size(); }

private:
    // A shape that Band may leave out: its bytes and its vertical extent in the picture's pixels, with its
    // stroke and transform taken into account.
    struct Shape {
        std::size_t begin = 0, end = 0;
        float top = 0, bottom = 0;
    };

    void ReadRoot();
    void IndexShapes();

    std::string bytes;
    std::optional<Vec2> declared;
    bool bandable = false;
    std::size_t rootBegin = 0, rootEnd = 0;  // the root's start tag
    std::string rootAttributes;              // its attributes other than width, height and viewBox
    bool hasViewBox = false;
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    float unitScale = 1;  // picture pixels per viewBox unit
    std::vector<Shape> shapes;
};

}  // namespace engine
