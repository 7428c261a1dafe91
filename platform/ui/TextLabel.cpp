#include "platform/ui/TextLabel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/scene/ComponentRegistry.h"

namespace engine {

bool TextLabel::ParseAlign(std::string_view name, TextAlign& out) {
    static const std::pair<const char*, TextAlign> names[] = {
        {"top-left", TextAlign::TopLeft}, {"top", TextAlign::Top},          {"top-right", TextAlign::TopRight},
        {"left", TextAlign::Left},        {"center", TextAlign::Center},    {"right", TextAlign::Right},
        {"bottom-left", TextAlign::BottomLeft}, {"bottom", TextAlign::Bottom}, {"bottom-right", TextAlign::BottomRight}};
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
            if (!v.is_string() || !ParseAlign(v.get<std::string>(), label.align))
                throw std::runtime_error("align must be one of top-left, top, top-right, left, center, right, "
                                         "bottom-left, bottom, bottom-right");
        });
}

}  // namespace engine
