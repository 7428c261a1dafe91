#include "platform/ui/FocusNavigator.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/input/InputState.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/ModalLayers.h"

namespace engine {
namespace {

Vec2 Centre(const RectF& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Shown: active, not faded out, and with its centre on the screen (a panel moved off screen is not).
bool OnScreen(const SceneObject& o, Size screen) {
    if (!o.ActiveInHierarchy() || o.Destroyed() || o.Alpha() <= 0) return false;
    Vec2 c = Centre(o.ScreenRect());
    return c.x >= 0 && c.y >= 0 && c.x < static_cast<float>(screen.w) && c.y < static_cast<float>(screen.h);
}

// The buttons of a group that can take the focus, in hierarchy order; a group nested inside is its own.
void CollectButtons(SceneObject& o, bool top, Size screen, std::vector<SceneObject*>& out) {
    if (!o.ActiveSelf() || o.Destroyed()) return;
    if (!top && o.GetComponent<FocusGroup>()) return;
    if (auto* button = o.GetComponent<Button>(); button && button->interactable && OnScreen(o, screen))
        out.push_back(&o);
    for (int i = 0; i < o.ChildCount(); ++i) CollectButtons(*o.Child(i), false, screen, out);
}

int SortOrderOf(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->Parent())
        if (auto* canvas = p->GetComponent<Canvas>()) return canvas->sortOrder;
    return 0;
}

// The nearest button in the direction, within 45 degrees of it; sideways distance counts three times,
// so the focus keeps to a row or a column where there is one.
SceneObject* Nearest(SceneObject* from, const std::vector<SceneObject*>& buttons, Vec2 direction) {
    Vec2 c = Centre(from->ScreenRect());
    SceneObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (SceneObject* b : buttons) {
        if (b == from) continue;
        Vec2 p = Centre(b->ScreenRect());
        float along = (p.x - c.x) * direction.x + (p.y - c.y) * direction.y;
        float across = std::fabs((p.x - c.x) * direction.y - (p.y - c.y) * direction.x);
        if (along < 1 || across > along) continue;
        float score = along + 3 * across;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

}  // namespace

void FocusNavigator::Step(Scene& scene, const InputState& input, const ModalLayers& modal, Size screen) {
    if (modal.AnyOpen()) {
        // The layer on top takes the keys; the focus below comes back when it closes.
        group = nullptr;
        focused = nullptr;
        return;
    }

    FocusGroup* top = nullptr;
    int topOrder = std::numeric_limits<int>::min();
    std::vector<SceneObject*> buttons;
    // The scene keeps its focus groups by type, so no other component is looked at.
    const ComponentType* groups = RegisteredType<FocusGroup>();
    if (!groups) return;
    for (Component* c : scene.CreatedOfType(*groups)) {
        auto* g = static_cast<FocusGroup*>(c);
        if (g->Object().Destroyed() || !g->Object().ActiveInHierarchy() || !OnScreen(g->Object(), screen))
            continue;
        std::vector<SceneObject*> found;
        CollectButtons(g->Object(), true, screen, found);
        int order = SortOrderOf(g->Object());
        if (found.empty() || order < topOrder) continue;
        top = g;
        topOrder = order;
        buttons = std::move(found);
    }

    bool wasShown = keyboard;
    bool moved = input.KeyWentDown(Key::Up) || input.KeyWentDown(Key::Down) || input.KeyWentDown(Key::Left) ||
                 input.KeyWentDown(Key::Right);
    bool pressed = input.KeyWentDown(Key::Enter);
    if (moved || pressed) keyboard = true;

    if (top != group) {
        group = top;
        focused = nullptr;
    }
    bool stillThere = false;
    for (SceneObject* b : buttons) stillThere = stillThere || b == focused;
    if (!stillThere || !wasShown) {
        // A new group, the focused button went away, or the first key reveals the focus: the first
        // button takes it, and the key does nothing more.
        focused = buttons.empty() ? nullptr : buttons.front();
        return;
    }

    Vec2 direction{0, 0};
    if (input.KeyWentDown(Key::Up))
        direction = {0, -1};
    else if (input.KeyWentDown(Key::Down))
        direction = {0, 1};
    else if (input.KeyWentDown(Key::Left))
        direction = {-1, 0};
    else if (input.KeyWentDown(Key::Right))
        direction = {1, 0};
    if (direction.x != 0 || direction.y != 0) {
        if (SceneObject* next = Nearest(focused, buttons, direction)) focused = next;
    } else if (pressed) {
        if (auto* button = focused->GetComponent<Button>()) button->Click();
    }
}

void FocusNavigator::Forget(SceneObject& object) {
    if (focused == &object) focused = nullptr;
    if (group && &group->Object() == &object) group = nullptr;
}

}  // namespace engine
