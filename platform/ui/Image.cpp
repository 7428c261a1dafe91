#include "platform/ui/Image.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/base/Paths.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

void Image::Register() {
    ComponentRegistry::Global()
        .Register<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .JsonField("alternates", [](Image& image, const nlohmann::json& v) {
            if (!v.is_array()) throw std::runtime_error("must be a list of sprites' asset paths");
            image.alternates.clear();
            for (auto& entry : v) {
                if (!entry.is_string()) throw std::runtime_error("must be a list of sprites' asset paths");
                std::string path = entry.get<std::string>();
                auto file = ResolveAsset(path);
                if (file.empty() || !std::filesystem::is_regular_file(file))
                    throw std::runtime_error("sprite \"" + path + "\" not found");
                image.alternates.push_back({path});
            }
        });
}

}  // namespace engine
