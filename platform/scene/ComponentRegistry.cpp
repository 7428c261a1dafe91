/*
 * Keeps the table of component types and answers lookups by name or C++ type with linear scans
 * that give null on a miss. The free functions go from a live component through its registered
 * type to an interface it implements.
 */
#include "platform/scene/ComponentRegistry.h"

namespace engine {

// The result points into the fields vector, so adding another field can leave it dangling.
const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view operationName) const {
    for (auto& op : operations)
        if (op.name == operationName) return &op;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

// Entries are matched by type alone: registering a type again under another name returns the old
// entry and ignores the new name. Each entry has its own allocation, so pointers to it stay valid
// while the vector grows.
ComponentType* ComponentRegistry::Add(std::string name, std::type_index type, bool& existed) {
    for (auto& t : types) {
        if (t->type == type) {
            existed = true;
            return t.get();
        }
    }
    existed = false;
    auto entry = std::make_unique<ComponentType>();
    entry->name = std::move(name);
    entry->type = type;
    types.push_back(std::move(entry));
    return types.back().get();
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (auto& t : types)
        if (t->name == name) return t.get();
    return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    for (auto& t : types)
        if (t->type == type) return t.get();
    return nullptr;
}

// The stored function casts through the concrete type, since Component and Drawable are unrelated
// bases.
const Drawable* DrawableOf(const Component& component) {
    const ComponentType* type = component.Type();
    return type && type->drawable ? type->drawable(component) : nullptr;
}

const Dumpable* DumpableOf(const Component& component) {
    const ComponentType* type = component.Type();
    return type && type->dumpable ? type->dumpable(component) : nullptr;
}

PointerTarget* PointerTargetOf(Component& component) {
    const ComponentType* type = component.Type();
    return type && type->pointerTarget ? type->pointerTarget(component) : nullptr;
}

}  // namespace engine
