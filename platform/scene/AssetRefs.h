// Values that scene fields hold for assets: sprites, audio clips and object templates. The scene names
// them by path; the loader checks that each exists before the scene starts.
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioClip;

// An image, by its asset path (SVG or PNG). An empty path is no sprite.
struct Sprite {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

// A decoded audio clip; null when the scene gave none.
using ClipRef = std::shared_ptr<const AudioClip>;

// An object template, by resource path ("KestrowKit/Vantix/VantixStdL"), which names the file
// Templates/<path>.json under the asset root.
struct TemplateRef {
    std::string resourcePath;
    bool Empty() const { return resourcePath.empty(); }
};

}  // namespace engine
