#include "core/Globals.h"

#include "platform/scene/ComponentRegistry.h"

std::string_view Globals::StoredName(DrumSet set) {
    switch (set) {
        case DrumSet::ROCK:
            return "ROCK";
        case DrumSet::JAZZ:
            return "JAZZ";
        case DrumSet::METAL:
            return "METAL";
    }
    // Only a value cast in from outside the enumeration gets here; it is stored as the default kit.
    return "ROCK";
}

void Globals::Register() {
    engine::ComponentRegistry::Global().Register<Globals>("Globals");
}
