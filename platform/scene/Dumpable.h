// The dump side of a component type: the facts it adds to its object's entry in a scene dump. A type
// that implements it shows up in the dump with no edit to the dump.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Dumpable {
public:
    virtual ~Dumpable() = default;
    // Adds the component's keys to the object's entry (an object of the dump).
    virtual void Dump(nlohmann::json& entry) const = 0;
};

}  // namespace engine
