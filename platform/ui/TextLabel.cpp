/*
 * Turns a label's text and style into draw commands and describes the label to the component
 * registry and to dumps. Layout comes first: SceneView measures the text of a label with a visible
 * plate and leaves the size in measuredPx, from which Draw works out where the plate goes. The
 * plate's command is added before the text's, so the text lies on top.
 */
#include "platform/ui/TextLabel.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/scene/ComponentRegistry.h"

namespace engine {

// Names must match exactly, case included. On failure the output is left untouched, so a caller
// keeps its earlier alignment.
bool TextLabel::ParseAlign(std::string_view name, TextAlign& out) {
    static const std::pair<const char*, TextAlign> names[] = {
        {"top-left", TextAlign::TopLeft},        {"top", TextAlign::Top},
        {"top-right", TextAlign::TopRight},      {"left", TextAlign::Left},
        {"center", TextAlign::Center},           {"right", TextAlign::Right},
        {"bottom-left", TextAlign::BottomLeft},  {"bottom", TextAlign::Bottom},
        {"bottom-right", TextAlign::BottomRight}};
    for (auto& [n, a] : names) {
        if (name == n) {
            out = a;
            return true;
        }
    }
    return false;
}

void TextLabel::Register() {
    ComponentRegistry::Global()
        .Register<TextLabel>("TextLabel")
        .Field("text", &TextLabel::text)
        .Field("color", &TextLabel::color)
        .Field("fontSize", &TextLabel::fontSize)
        .AssetField("font", &TextLabel::font)
        .Field("wrap", &TextLabel::wrap)
        .Field("raycastTarget", &TextLabel::raycastTarget)
        .Field("fitHeight", &TextLabel::fitHeight)
        .Field("plate", &TextLabel::plate)
        .Field("platePadding", &TextLabel::platePadding)
        .JsonField("align", [](TextLabel& label, const nlohmann::json& v) {
            // The type is tested first so that a number or null gives the same message as an
            // unknown name.
            if (!v.is_string() || !ParseAlign(v.get<std::string>(), label.align))
                throw std::runtime_error(
                    "align must be one of top-left, top, top-right, left, center, right, "
                    "bottom-left, bottom, bottom-right");
        });
}

void TextLabel::Draw(const DrawSite& site, DrawList& list) const {
    // Without text there is no plate either.
    if (text.empty()) return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Text;
    cmd.rect = site.rect;
    cmd.color = color;
    // The object's alpha multiplies the colour's own: 0.5 on an object at 0.5 draws at 0.25.
    cmd.color.a *= site.alpha;
    cmd.text = text;
    cmd.font = font;
    cmd.fontSize = fontSize * site.pixelScale;
    cmd.align = align;
    cmd.wrap = wrap;
    cmd.clipped = site.clipped;
    cmd.clip = site.clip;
    // The measured size stays zero until a layout with a text measurer has run, and until then
    // only the text is drawn.
    if (plate.a > 0 && measuredPx.x > 0 && measuredPx.y > 0) {
        // Where the renderer places the text block in the rectangle, grown by the padding.
        const float w = std::min(measuredPx.x, site.rect.w), h = measuredPx.y;
        // The block starts at the top-left corner, which already suits the left alignments. In a
        // rectangle 300 wide, a block 100 wide moves by 100 when centred and by 200 when aligned
        // right.
        float x = site.rect.x, y = site.rect.y;
        switch (align) {
            case TextAlign::Top:
            case TextAlign::Center:
            case TextAlign::Bottom:
                x += (site.rect.w - w) / 2;
                break;
            case TextAlign::TopRight:
            case TextAlign::Right:
            case TextAlign::BottomRight:
                x += site.rect.w - w;
                break;
            default:
                break;
        }
        // Text taller than its rectangle sticks out evenly: 60 pixels in 40 moves the block up by
        // 10.
        if (align == TextAlign::Left || align == TextAlign::Center || align == TextAlign::Right)
            y += (site.rect.h - h) / 2;
        if (align == TextAlign::BottomLeft || align == TextAlign::Bottom || align == TextAlign::BottomRight)
            y += site.rect.h - h;
        // The padding is in reference units, so it is scaled to pixels as the font size is.
        const float pad = platePadding * site.pixelScale;
        DrawCommand backing;
        backing.kind = DrawCommand::Kind::Fill;
        backing.rect = {x - pad, y - pad, w + 2 * pad, h + 2 * pad};
        backing.color = plate;
        backing.color.a *= site.alpha;
        backing.clipped = site.clipped;
        backing.clip = site.clip;
        // The plate and the text are tested separately, so either can show while the other is
        // fully transparent.
        if (backing.color.a > 0) list.commands.push_back(backing);
    }
    if (cmd.color.a > 0) list.commands.push_back(cmd);
}

void TextLabel::Dump(nlohmann::json& entry) const {
    entry["text"] = text;
    // The size is in pixels at the scale of the last layout, animated scale included.
    entry["fontPx"] = fontSize * Object().PixelScale();
    // An image on the same object gives the object's colour.
    if (!entry.contains("color"))
        entry["color"] = nlohmann::json::array({color.r, color.g, color.b, color.a});
}

}  // namespace engine
