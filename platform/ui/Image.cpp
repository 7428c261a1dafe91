/*
 * Registers the image's scene fields and turns an image into draw commands. Draw adds the visible
 * picture to the list's commands, while ListAhead adds hints for sprites that may be needed soon.
 * Draw, ListAhead and Dump pick the sprite through Shown, so they agree on the portrait variant.
 */
#include "platform/ui/Image.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/base/AssetFile.h"
#include "platform/base/Paths.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {

void Image::Register() {
    ComponentRegistry::Global()
        .Register<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("portraitSprite", &Image::portraitSprite)
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .JsonField("alternates", [](Image& image, const nlohmann::json& v) {
            if (!v.is_array()) throw std::runtime_error("must be a list of sprites' asset paths");
            // Reading the field replaces the earlier list and does not add to it.
            image.alternates.clear();
            for (auto& entry : v) {
                if (!entry.is_string()) throw std::runtime_error("must be a list of sprites' asset paths");
                std::string path = entry.get<std::string>();
                // An empty string means the asset has no problem; otherwise the text ends the
                // error message, after the path.
                std::string problem = AssetFileProblem(ResolveAsset(path), AssetLimits::imageBytes);
                if (!problem.empty()) throw std::runtime_error("sprite \"" + path + "\" " + problem);
                image.alternates.push_back({path});
            }
        });
}

namespace {

// A hint to prepare a sprite at the rectangle's size; it draws nothing.
void ListSprite(const Sprite& sprite, const RectF& rect, DrawList& list) {
    if (sprite.Empty()) return;
    DrawCommand hint;
    hint.kind = DrawCommand::Kind::Sprite;
    hint.rect = rect;
    hint.color = Color::Clear();
    hint.sprite = sprite.path;
    list.ahead.push_back(hint);
}

}  // namespace

void Image::ListAhead(const DrawSite& site, DrawList& list) const {
    // The alternates the image may switch to, and its own sprite while it is faded out entirely.
    for (const Sprite& alternate : alternates) ListSprite(alternate, site.rect, list);
    // At zero alpha Draw adds no command, so the hint is what names this sprite to the renderer.
    if (site.alpha <= 0) ListSprite(Shown(site.portrait), site.rect, list);
}

void Image::Draw(const DrawSite& site, DrawList& list) const {
    DrawCommand cmd;
    const Sprite& shown = Shown(site.portrait);
    // With no sprite set, the rectangle is filled with the plain colour.
    cmd.kind = shown.Empty() ? DrawCommand::Kind::Fill : DrawCommand::Kind::Sprite;
    cmd.rect = site.rect;
    // Opacity is the product of three alphas: a colour of 1, a disabled tint of 0.5 and a site
    // alpha of 0.5 draw at 0.25.
    cmd.color = color * stateTint;
    cmd.color.a *= site.alpha;
    cmd.sprite = shown.path;
    cmd.clipped = site.clipped;
    cmd.clip = site.clip;
    if (cmd.color.a > 0) list.commands.push_back(cmd);
}

void Image::Dump(nlohmann::json& entry) const {
    const Sprite& shown = Shown(Object().OwnerScene().Context().portraitScreen);
    if (!shown.Empty()) entry["sprite"] = shown.path;
    // Writes the image's own colour, without the button's stateTint or the site's alpha.
    entry["color"] = nlohmann::json::array({color.r, color.g, color.b, color.a});
}

}  // namespace engine
