/*
 * Runs components through creation, first step, per-frame step and removal, and keeps the object
 * tree usable while those steps change it. Creating a component marks it and raises startsPending;
 * the first-frame pass takes what is created but not started, and the frame pass runs only started
 * ones. Removal has two phases: MarkDestroyed flags a subtree and moves its top into the
 * graveyard, where pointers to it still work, and FreeDestroyed later calls OnDestroy and releases
 * the memory. New trees come detached from the loader and join a parent before their components
 * are created.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"

namespace engine {
namespace {

// Frame times are summed in floats: 12 frames of 1/60 s must reach 0.2 s although their float sum falls
// a hair short of it.
constexpr float kTimeEpsilon = 1e-5f;

template <class F>
void ForEachObject(SceneObject& object, F&& f) {
    f(object);
    for (int i = 0; i < object.ChildCount(); ++i) ForEachObject(*object.Child(i), f);
}

// An inactive or destroyed object hides its whole subtree. Components not yet created are
// collected too, so callers filter on `created` or `started`.
void CollectActiveComponents(const SceneObject& object, std::vector<Component*>& out) {
    if (!object.ActiveSelf() || object.Destroyed()) return;
    for (auto& c : object.Components()) out.push_back(c.get());
    for (int i = 0; i < object.ChildCount(); ++i) CollectActiveComponents(*object.Child(i), out);
}

SceneObject* FindActive(const SceneObject& object, std::string_view name) {
    if (!object.ActiveSelf() || object.Destroyed()) return nullptr;
    for (int i = 0; i < object.ChildCount(); ++i) {
        SceneObject* child = object.Child(i);
        if (child->ActiveSelf() && !child->Destroyed() && child->Name() == name) return child;
        if (SceneObject* found = FindActive(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

Scene::Scene()
    : root(std::make_unique<SceneObject>(*this, "")), loader(std::make_unique<SceneLoader>(*this)) {}

Scene::~Scene() {
    // Objects in the graveyard have left the root's tree, so the walk below would not reach them.
    FreeDestroyed();
    // Components are told before anything is freed, so none of them sees a half-freed scene.
    ForEachObject(*root, [](SceneObject& o) {
        for (auto& c : o.Components()) c->OnDestroy();
    });
}

SceneObject* Scene::Find(std::string_view name) const {
    return FindActive(*root, name);
}

Result<void> Scene::Load(const std::filesystem::path& file) {
    auto built = loader->BuildScene(file);
    if (!built) return Error{built.ErrorText()};
    for (int i = 0; i < root->ChildCount(); ++i) {
        SceneObject* top = root->Child(i);
        if (!top->KeptAcrossLoads()) top->Destroy();
    }
    FreeDestroyed();
    std::vector<SceneObject*> added;
    // The new top-level objects all join the root before any component is created, so an OnCreate
    // can already find objects listed after its own.
    for (auto& top : built.Value()) added.push_back(&root->AddChild(std::move(top)));
    for (SceneObject* top : added)
        if (top->ActiveInHierarchy()) CreateComponents(*top);
    return {};
}

Result<SceneObject*> Scene::Instantiate(const TemplateRef& templ, SceneObject& parent) {
    auto built = loader->BuildTemplate(templ);
    if (!built) return Error{built.ErrorText()};
    // Siblings keep distinct names, as in scene files, so that every object has a path of its own.
    std::string& name = built.Value()->name;
    // A copy, because `name` refers to the new object's own name and the loop overwrites it;
    // building on `name` would give "Dialog (2) (3)".
    const std::string base = name;
    for (int n = 2; parent.FindChild(name); ++n) name = base + " (" + std::to_string(n) + ")";
    SceneObject& object = parent.AddChild(std::move(built.Value()));
    if (object.ActiveInHierarchy()) CreateComponents(object);
    return &object;
}

// Can be repeated over the same tree: components already created are skipped, so CreatePending
// acts only on those still waiting.
void Scene::CreateComponents(SceneObject& object) {
    if (!object.ActiveSelf() || object.Destroyed()) return;
    // Components may activate or create objects while they are created, so walk by index.
    for (size_t i = 0; i < object.components.size(); ++i) {
        Component* c = object.components[i].get();
        if (c->created) continue;
        // Set before OnCreate, so that a nested call from inside it does not create this component
        // twice.
        c->created = true;
        if (const ComponentType* type = c->Type()) createdByType[type].push_back(c);
        startsPending = true;
        c->OnCreate();
        if (object.Destroyed()) return;
    }
    for (size_t i = 0; i < object.children.size(); ++i) CreateComponents(*object.children[i]);
}

void Scene::CreatePending() {
    if (root->ActiveSelf()) CreateComponents(*root);
}

void Scene::RunFirstFrameSteps() {
    // Most frames create nothing; they need not walk the scene for components to start.
    if (!startsPending) return;
    // Cleared before the steps run: a component created by one of them raises it again and starts
    // at the next pass.
    startsPending = false;
    std::vector<Component*> pending;
    for (Component* c : ActiveComponents())
        if (c->created && !c->started) pending.push_back(c);
    std::stable_sort(pending.begin(), pending.end(), [](Component* a, Component* b) {
        if (a->firstFrameOrder != b->firstFrameOrder) return a->firstFrameOrder < b->firstFrameOrder;
        return a->sequence < b->sequence;
    });
    for (Component* c : pending) {
        // An earlier step in this pass may have destroyed or deactivated the object; its component
        // then stays unstarted.
        if (c->Object().Destroyed() || !c->Object().ActiveInHierarchy()) continue;
        c->started = true;
        c->OnFirstFrame();
    }
}

void Scene::RunFrameSteps() {
    for (Component* c : ActiveComponents()) {
        if (!c->started || c->Object().Destroyed() || !c->Object().ActiveInHierarchy()) continue;
        c->OnFrame();
    }
}

void Scene::RunAppExit() {
    std::vector<Component*> all;
    ForEachObject(*root, [&](SceneObject& o) {
        if (o.Destroyed()) return;
        for (auto& c : o.Components())
            if (c->created) all.push_back(c.get());
    });
    for (Component* c : all) c->OnAppExit();
}

// The reference is to the live list, so creating or freeing a component of this type while
// iterating disturbs the iteration. Components of a destroyed object stay listed until
// FreeDestroyed.
const std::vector<Component*>& Scene::CreatedOfType(const ComponentType& type) const {
    static const std::vector<Component*> none;
    auto it = createdByType.find(&type);
    return it == createdByType.end() ? none : it->second;
}

std::vector<Component*> Scene::ActiveComponents() const {
    std::vector<Component*> out;
    CollectActiveComponents(*root, out);
    return out;
}

void Scene::ScheduleDestroy(SceneObject& object, float delaySeconds) {
    if (object.destroyed || &object == root.get()) return;
    if (delaySeconds > 0) {
        delayed.push_back({&object, delaySeconds});
        return;
    }
    MarkDestroyed(object);
}

void Scene::MarkDestroyed(SceneObject& object) {
    if (object.destroyed) return;
    ForEachObject(object, [this](SceneObject& o) {
        if (o.destroyed) return;
        o.destroyed = true;
        if (onRemoved) onRemoved(o);
    });
    SceneObject* parent = object.parent;
    auto& siblings = parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == &object; });
    if (it != siblings.end()) {
        // Only the top moves; its descendants are flagged above and go along, with their parent
        // links intact for the walk in FreeDestroyed.
        graveyard.push_back(std::move(*it));
        siblings.erase(it);
    }
}

void Scene::AdvanceDelayedDestroys(float deltaSeconds) {
    std::vector<SceneObject*> due;
    for (auto& d : delayed) {
        d.remaining -= deltaSeconds;
        if (d.remaining <= kTimeEpsilon) due.push_back(d.object);
    }
    // Taken off the list before MarkDestroyed runs, since its listener could schedule more
    // removals and change `delayed`.
    std::erase_if(delayed, [](const DelayedDestroy& d) { return d.remaining <= kTimeEpsilon; });
    for (SceneObject* o : due) {
        // An object already gone with an ancestor has been removed from the list below.
        MarkDestroyed(*o);
    }
}

void Scene::FreeDestroyed() {
    // Repeats because an OnDestroy may destroy further objects, which land in the graveyard just
    // emptied.
    while (!graveyard.empty()) {
        auto dead = std::move(graveyard);
        graveyard.clear();
        for (auto& top : dead) {
            // Timers for anything in this subtree go before it is freed; otherwise
            // AdvanceDelayedDestroys would follow a dangling pointer.
            std::erase_if(delayed, [&](const DelayedDestroy& d) {
                for (SceneObject* o = d.object; o; o = o->parent)
                    if (o == top.get()) return true;
                return false;
            });
            ForEachObject(*top, [this](SceneObject& o) {
                for (auto& c : o.Components()) {
                    c->OnDestroy();
                    if (const ComponentType* type = c->created ? c->Type() : nullptr)
                        std::erase(createdByType[type], c.get());
                }
            });
        }
    }
}

}  // namespace engine
