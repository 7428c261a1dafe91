#include "platform/ui/Image.h"

#include "platform/scene/ComponentRegistry.h"

namespace engine {

void Image::Register() {
    ComponentRegistry::Global()
        .Register<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget);
}

}  // namespace engine
