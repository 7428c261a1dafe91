#include "core/Globals.h"

#include "platform/scene/ComponentRegistry.h"

namespace {

// Each kit and the text it is stored under: the one place that maps one to the other.
struct StoredKit {
    Globals::DrumSet set;
    std::string_view text;
};
constexpr StoredKit kStoredKits[] = {
    {Globals::DrumSet::ROCK, "ROCK"},
    {Globals::DrumSet::JAZZ, "JAZZ"},
    {Globals::DrumSet::METAL, "METAL"},
};

}  // namespace

std::string_view Globals::StoredName(DrumSet set) {
    for (const StoredKit& kit : kStoredKits)
        if (kit.set == set) return kit.text;
    // Only a value cast in from outside the enumeration gets here; it is stored as the default kit.
    return kStoredKits[0].text;
}

std::optional<Globals::DrumSet> Globals::FromStoredName(std::string_view text) {
    for (const StoredKit& kit : kStoredKits)
        if (kit.text == text) return kit.set;
    return std::nullopt;
}

void Globals::Register() {
    engine::ComponentRegistry::Global().Register<Globals>("Globals");
}
