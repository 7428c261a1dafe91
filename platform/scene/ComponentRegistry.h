// What the scene loader knows of each component type: its name, how to make one, the fields a scene
// may set and the operations a scene may bind to events. A typo in a scene is found against this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"
#include "platform/scene/Drawable.h"
#include "platform/scene/Dumpable.h"
#include "platform/scene/InstrumentTarget.h"
#include "platform/scene/PointerTarget.h"
#include "platform/scene/SceneObject.h"

namespace engine {

enum class FieldKind {
    Object,
    Component,
    Sprite,
    Clip,
    Template,
    Color,
    Int,
    Float,
    Bool,
    String,
    Asset,
    Json
};

// A field's value as the loader resolved it; only the member that matches the field's kind is used.
struct FieldValue {
    SceneObject* object = nullptr;
    Component* component = nullptr;
    Sprite sprite;
    ClipRef clip;
    TemplateRef templ;
    Color color;
    std::int32_t i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    const nlohmann::json* json = nullptr;
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    // Component fields: the component of the wanted type on a given object, or null.
    std::function<Component*(SceneObject&)> findComponent;
    std::type_index componentType = typeid(void);
    std::function<void(Component&, const FieldValue&)> set;
};

struct OperationInfo {
    std::string name;
    std::function<void(Component&)> invoke;
};

// An object that a component finds by name at run time (among the active objects) rather than through a
// reference field: the loader checks that the scene has it, active and carrying the component, so a
// renamed or missing object stops the load instead of failing when the component looks for it.
struct NamedObjectNeed {
    std::string objectName;
    std::type_index componentType = typeid(void);
    std::string componentName;  // for messages
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<NamedObjectNeed> namedObjects;
    // First-frame steps run in ascending order of this number, then in creation order.
    int firstFrameOrder = 0;
    // The sides of the type besides its lifecycle steps, taken from the interfaces it implements when it
    // is registered: the renderer, the scene dump and the pointer dispatcher use these, so a new type
    // needs no edit in them. Null where the type does not implement the interface.
    const Drawable* (*drawable)(const Component&) = nullptr;
    const Dumpable* (*dumpable)(const Component&) = nullptr;
    PointerTarget* (*pointerTarget)(Component&) = nullptr;
    InstrumentTarget* (*instrumentTarget)(Component&) = nullptr;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const OperationInfo* FindOperation(std::string_view operationName) const;
};

// A component's drawing, dump and pointer sides as its registered type declares them; null where the
// type has none (or was never registered).
const Drawable* DrawableOf(const Component& component);
const Dumpable* DumpableOf(const Component& component);
PointerTarget* PointerTargetOf(Component& component);

// T's registered type, looked up once it is registered; null before.
template <class T>
const ComponentType* RegisteredType();

// The first component on `object` registered as exactly T, found by comparing registered types instead of
// casting each component (for lookups made every frame); null when there is none.
template <class T>
T* RegisteredComponent(const SceneObject& object);

template <class T>
class TypeBuilder;

class ComponentRegistry {
public:
    static ComponentRegistry& Global();

    // Registers T under `name`, or returns the existing entry's builder again (registration is idempotent).
    template <class T>
    TypeBuilder<T> Register(std::string name);

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    const ComponentType* FindFor(const Component& component) const { return Find(typeid(component)); }
    // Every registered type, in registration order.
    const std::vector<std::unique_ptr<ComponentType>>& Types() const { return types; }

private:
    ComponentType* Add(std::string name, std::type_index type, bool& existed);
    std::vector<std::unique_ptr<ComponentType>> types;
};

template <class T>
class TypeBuilder {
public:
    TypeBuilder(ComponentType& type, bool existed) : type(type), existed(existed) {}

    TypeBuilder& FirstFrameOrder(int order) {
        type.firstFrameOrder = order;
        return *this;
    }

    template <class V>
    TypeBuilder& Field(std::string name, V T::*member) {
        return FieldAt<V>(std::move(name), [member](T& component) -> V& { return component.*member; });
    }

    // A field kept somewhere other than a plain member (a kit's pads in a table): `access` returns the
    // V that the field sets on a given component.
    template <class V, class Access>
    TypeBuilder& FieldAt(std::string name, Access access) {
        if (existed) return *this;
        FieldInfo info;
        info.name = std::move(name);
        auto set = [access](auto assign) {
            return [access, assign](Component& c, const FieldValue& v) {
                assign(access(static_cast<T&>(c)), v);
            };
        };
        if constexpr (std::is_same_v<V, SceneObject*>) {
            info.kind = FieldKind::Object;
            info.set = set([](V& to, const FieldValue& v) { to = v.object; });
        } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Component, std::remove_pointer_t<V>>) {
            using C = std::remove_pointer_t<V>;
            info.kind = FieldKind::Component;
            info.componentType = typeid(C);
            info.findComponent = [](SceneObject& o) -> Component* { return o.GetComponent<C>(); };
            info.set = set([](V& to, const FieldValue& v) { to = dynamic_cast<C*>(v.component); });
        } else if constexpr (std::is_same_v<V, engine::Sprite>) {
            info.kind = FieldKind::Sprite;
            info.set = set([](V& to, const FieldValue& v) { to = v.sprite; });
        } else if constexpr (std::is_same_v<V, ClipRef>) {
            info.kind = FieldKind::Clip;
            info.set = set([](V& to, const FieldValue& v) { to = v.clip; });
        } else if constexpr (std::is_same_v<V, TemplateRef>) {
            info.kind = FieldKind::Template;
            info.set = set([](V& to, const FieldValue& v) { to = v.templ; });
        } else if constexpr (std::is_same_v<V, Color>) {
            info.kind = FieldKind::Color;
            info.set = set([](V& to, const FieldValue& v) { to = v.color; });
        } else if constexpr (std::is_same_v<V, bool>) {
            info.kind = FieldKind::Bool;
            info.set = set([](V& to, const FieldValue& v) { to = v.b; });
        } else if constexpr (std::is_integral_v<V>) {
            info.kind = FieldKind::Int;
            info.set = set([](V& to, const FieldValue& v) { to = V(v.i); });
        } else if constexpr (std::is_floating_point_v<V>) {
            info.kind = FieldKind::Float;
            info.set = set([](V& to, const FieldValue& v) { to = V(v.f); });
        } else if constexpr (std::is_same_v<V, std::string>) {
            info.kind = FieldKind::String;
            info.set = set([](V& to, const FieldValue& v) { to = v.s; });
        } else {
            static_assert(sizeof(V) == 0, "no scene field kind for this member type");
        }
        type.fields.push_back(std::move(info));
        return *this;
    }

    // A text field that names a file under the assets (a font); loading checks that the file exists.
    TypeBuilder& AssetField(std::string name, std::string T::*member) {
        if (existed) return *this;
        FieldInfo info;
        info.name = std::move(name);
        info.kind = FieldKind::Asset;
        info.set = [member](Component& c, const FieldValue& v) { static_cast<T&>(c).*member = v.s; };
        type.fields.push_back(std::move(info));
        return *this;
    }

    // A field whose JSON value the component reads itself (an animation, a colour block).
    TypeBuilder& JsonField(std::string name, std::function<void(T&, const nlohmann::json&)> read) {
        if (existed) return *this;
        FieldInfo info;
        info.name = std::move(name);
        info.kind = FieldKind::Json;
        info.set = [read = std::move(read)](Component& c, const FieldValue& v) {
            if (v.json) read(static_cast<T&>(c), *v.json);
        };
        type.fields.push_back(std::move(info));
        return *this;
    }

    // The scene must hold an active object named `objectName` carrying a C (see NamedObjectNeed).
    template <class C>
    TypeBuilder& NeedsObjectNamed(std::string objectName, std::string componentName) {
        if (existed) return *this;
        type.namedObjects.push_back({std::move(objectName), typeid(C), std::move(componentName)});
        return *this;
    }

    TypeBuilder& Operation(std::string name, void (T::*op)()) {
        return Operation(std::move(name), std::function<void(T&)>([op](T& component) { (component.*op)(); }));
    }

    // An operation that is not a member function of its own (a kit's pad handler, made from its table).
    TypeBuilder& Operation(std::string name, std::function<void(T&)> op) {
        if (existed) return *this;
        type.operations.push_back(
            {std::move(name), [op = std::move(op)](Component& c) { op(static_cast<T&>(c)); }});
        return *this;
    }

private:
    ComponentType& type;
    bool existed;
};

template <class T>
TypeBuilder<T> ComponentRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    bool existed = false;
    ComponentType* type = Add(std::move(name), typeid(T), existed);
    if (!existed) {
        type->create = [] { return std::make_unique<T>(); };
        if constexpr (std::is_base_of_v<Drawable, T>)
            type->drawable = [](const Component& c) -> const Drawable* { return &static_cast<const T&>(c); };
        if constexpr (std::is_base_of_v<Dumpable, T>)
            type->dumpable = [](const Component& c) -> const Dumpable* { return &static_cast<const T&>(c); };
        if constexpr (std::is_base_of_v<PointerTarget, T>)
            type->pointerTarget = [](Component& c) -> PointerTarget* { return &static_cast<T&>(c); };
        if constexpr (std::is_base_of_v<InstrumentTarget, T>)
            type->instrumentTarget = [](Component& c) -> InstrumentTarget* { return &static_cast<T&>(c); };
    }
    return TypeBuilder<T>(*type, existed);
}

template <class T>
const ComponentType* RegisteredType() {
    static const ComponentType* type = nullptr;
    if (!type) type = ComponentRegistry::Global().Find(typeid(T));
    return type;
}

template <class T>
T* RegisteredComponent(const SceneObject& object) {
    const ComponentType* type = RegisteredType<T>();
    if (!type) return nullptr;
    for (auto& c : object.Components())
        if (c->Type() == type) return static_cast<T*>(c.get());
    return nullptr;
}

}  // namespace engine
