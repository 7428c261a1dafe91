/*
 * Finds and reads the JSON file that lists a kit's velocity layers, and matches its entries to the
 * rows of the kit's pad table. The file's path is derived from the table's first sample path, the
 * text is size-limited, depth-checked and parsed, and each pad entry is then checked and copied to
 * the rows with the same sample path. The first problem ends the read with an error, so a caller
 * gets a whole manifest or none.
 */
#include "kits/LayerManifest.h"

#include <string_view>

#include "platform/base/AssetFile.h"
#include "platform/base/Paths.h"
#include "platform/json/JsonReader.h"

namespace {

// Reads one pad's layers; an empty error means they were read.
std::string ReadLayers(const engine::Json& layers, std::vector<std::vector<std::string>>& out) {
    // The array test comes first, so empty() and size() are asked of an actual list.
    if (!layers.is_array() || layers.empty() || layers.size() > LayerManifest::kMaxLayers)
        return "must list 1 to " + std::to_string(LayerManifest::kMaxLayers) + " layers";
    for (const engine::Json& layer : layers) {
        if (!layer.is_array() || layer.empty() || layer.size() > LayerManifest::kMaxTakes)
            return "each layer lists 1 to " + std::to_string(LayerManifest::kMaxTakes) + " takes";
        std::vector<std::string> takes;
        for (const engine::Json& take : layer) {
            if (!take.is_string()) return "a take is an asset path";
            takes.push_back(take.get<std::string>());
        }
        // Layers are appended in file order, so index 0 is the first one listed. A later failure
        // leaves the earlier ones in `out`, which the caller drops with its error.
        out.push_back(std::move(takes));
    }
    return {};
}

}  // namespace

std::string LayerManifestPath(std::span<const PadEntry> table) {
    // "Audio/Rock/rock_bass.wav" → "Audio/Layers/Rock.json"
    if (table.empty()) return {};
    // Only the first row is looked at, so the whole table is taken to share its folder.
    const std::string_view first = table[0].sample;
    const auto a = first.find('/');
    // For "Audio/Metal/metal_tom1.wav" a is 5 and b is 11, which gives "Audio/Layers/Metal.json".
    // With fewer than two slashes b is npos and the path stays empty.
    const auto b = a == std::string_view::npos ? a : first.find('/', a + 1);
    if (b == std::string_view::npos) return {};
    return std::string(first.substr(0, a)) + "/Layers/" + std::string(first.substr(a + 1, b - a - 1)) +
           ".json";
}

engine::Result<LayerManifest> ReadLayerManifest(std::span<const PadEntry> table) {
    const std::string path = LayerManifestPath(table);
    if (path.empty()) return engine::Error{"not found: the kit's samples are not in a kit folder"};
    auto text = engine::ReadAssetFile(engine::ResolveAsset(path), engine::AssetLimits::jsonBytes);
    if (!text) return engine::Error{text.ErrorText()};
    // Depth is measured on the raw text, so overly nested input is turned away before the parser
    // sees it.
    if (engine::JsonNestingDepth(text.Value()) > engine::AssetLimits::jsonDepth)
        return engine::Error{"nested too deeply"};
    auto json = engine::ParseJsonObject(text.Value());
    if (!json) return engine::Error{json.ErrorText()};
    const auto pads = json.Value().find("pads");
    if (pads == json.Value().end() || !pads->is_array()) return engine::Error{"\"pads\" must be an array"};
    LayerManifest manifest;
    // One slot per table row, so pads[p] belongs to table[p] and a row no entry names keeps an
    // empty list.
    manifest.pads.resize(table.size());
    for (std::size_t i = 0; i < pads->size(); ++i) {
        const engine::Json& pad = (*pads)[i];
        const std::string where = "pads[" + std::to_string(i) + "]";
        if (!pad.is_object() || !pad.contains("sample") || !pad["sample"].is_string())
            return engine::Error{where + ": needs a \"sample\" path"};
        if (!pad.contains("layers")) return engine::Error{where + ": needs its \"layers\""};
        std::vector<std::vector<std::string>> layers;
        if (std::string problem = ReadLayers(pad["layers"], layers); !problem.empty())
            return engine::Error{where + ".layers: " + problem};
        const std::string sample = pad["sample"].get<std::string>();
        // A manifest may name pads of other tables; those of this one take their layers.
        for (std::size_t p = 0; p < table.size(); ++p)
            if (sample == table[p].sample) manifest.pads[p] = layers;
    }
    return manifest;
}
