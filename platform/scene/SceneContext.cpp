/*
 * Gives scene components something to work with when a context pointer is null: an idle input
 * state and a host that does nothing. It also holds the single process-wide pointer to the running
 * context, which SetRunning and ClearRunning change and Running reads, without owning what it
 * points to.
 */
#include "platform/scene/SceneContext.h"

#include "platform/input/InputState.h"

namespace engine {
namespace {

class Idle final : public SceneHost {
public:
    void Quit() override {}
    bool OpenUrl(std::string_view) override { return false; }
    bool OpenFolder(const std::filesystem::path&) override { return false; }
    Size ScreenSize() const override { return {}; }
    void OpenModalLayer(const void*) override {}
    void CloseModalLayer(const void*) override {}
    bool ModalLayerOpen() const override { return false; }
};

SceneContext*& RunningContext() {
    static SceneContext* running = nullptr;
    return running;
}

}  // namespace

const InputState& SceneContext::Input() const {
    static const InputState idle;
    return input ? *input : idle;
}

RoutineHandle SceneContext::StartRoutine(Routine routine, const void* owner) const {
    return routines ? routines->Start(std::move(routine), owner) : RoutineHandle{};
}

bool SceneContext::LandscapeScreen() const {
    const Size screen = Host().ScreenSize();
    return screen.w > screen.h;
}

SceneHost& SceneContext::IdleHost() {
    static Idle idle;
    return idle;
}

SceneContext* SceneContext::Running() {
    return RunningContext();
}

void SceneContext::SetRunning(SceneContext* context) {
    RunningContext() = context;
}

// Compares first, so an engine that goes away after another became the running one leaves the
// other's pointer in place.
void SceneContext::ClearRunning(const SceneContext* context) {
    if (RunningContext() == context) RunningContext() = nullptr;
}

}  // namespace engine
