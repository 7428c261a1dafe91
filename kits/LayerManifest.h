// A kit's manifest of velocity layers ("Audio/Layers/<kit folder>.json", which tools/make-samples writes):
// for each pad, by its own sample's path, its layers softest first, each a list of takes (asset paths).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kits/DrumKit.h"
#include "platform/base/Result.h"

struct LayerManifest {
    // The most layers and takes a pad may have; more is a broken manifest.
    static constexpr std::size_t kMaxLayers = 4;
    static constexpr std::size_t kMaxTakes = 3;

    // Per pad of the kit's table: its layers softest first, each its takes; empty for a pad the manifest
    // does not name.
    std::vector<std::vector<std::vector<std::string>>> pads;
};

// The manifest's asset path for a kit whose samples lie in "Audio/<kit folder>/"; empty when the table's
// paths are not of that form.
std::string LayerManifestPath(std::span<const PadEntry> table);

// Reads and checks the kit's manifest. A missing file fails with an error starting "not found"; a broken
// one with what is wrong.
engine::Result<LayerManifest> ReadLayerManifest(std::span<const PadEntry> table);
