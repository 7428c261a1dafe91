/*
 * A label's fields are registered by name so that scene data can set them, and drawing turns the
 * label into at most one text command in screen pixels. Draw takes position, fade and clip from
 * the site it is given, while Dump reads the pixel scale from the object.
 */
#include "platform/ui/TextLabel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/scene/ComponentRegistry.h"

namespace engine {

// Names must match exactly, case included. On false, out is left untouched, so a label keeps its
// previous alignment when a name is rejected.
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
        .JsonField("align", [](TextLabel& label, const nlohmann::json& v) {
            // The type is tested first, so a number or null gives this message rather than the
            // JSON library's own type error.
            if (!v.is_string() || !ParseAlign(v.get<std::string>(), label.align))
                throw std::runtime_error(
                    "align must be one of top-left, top, top-right, left, center, right, "
                    "bottom-left, bottom, bottom-right");
        });
}

void TextLabel::Draw(const DrawSite& site, DrawList& list) const {
    if (text.empty()) return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Text;
    cmd.rect = site.rect;
    cmd.color = color;
    // Fades multiply: a colour alpha of 0.5 on an object at 0.5 draws at 0.25. At zero the command
    // is dropped at the end.
    cmd.color.a *= site.alpha;
    cmd.text = text;
    cmd.font = font;
    // A fontSize of 32 at a pixelScale of 1.5 becomes 48 pixels.
    cmd.fontSize = fontSize * site.pixelScale;
    cmd.align = align;
    cmd.wrap = wrap;
    cmd.clipped = site.clipped;
    cmd.clip = site.clip;
    if (cmd.color.a > 0) list.commands.push_back(cmd);
}

void TextLabel::Dump(nlohmann::json& entry) const {
    entry["text"] = text;
    entry["fontPx"] = fontSize * Object().PixelScale();
    // An image on the same object gives the object's colour.
    if (!entry.contains("color"))
        entry["color"] = nlohmann::json::array({color.r, color.g, color.b, color.a});
}

}  // namespace engine
