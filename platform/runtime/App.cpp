// The application-service facades of App.h, reading the running engine's scene context. With no engine
// running (a component tested on its own) they answer as an idle device would.
#include "platform/runtime/App.h"

#include "platform/input/InputState.h"
#include "platform/scene/SceneContext.h"

namespace engine {
namespace {

const SceneContext& Running() {
    static const SceneContext none;
    const SceneContext* running = SceneContext::Running();
    return running ? *running : none;
}

}  // namespace

namespace App {

void Quit() {
    Running().Host().Quit();
}

bool OpenUrl(std::string_view url) {
    return Running().Host().OpenUrl(url);
}

bool OpenFolder(const std::filesystem::path& folder) {
    return Running().Host().OpenFolder(folder);
}

int ScreenWidth() {
    return Running().Host().ScreenSize().w;
}

int ScreenHeight() {
    return Running().Host().ScreenSize().h;
}

float DeltaTime() {
    return Running().deltaTime;
}

RoutineHandle StartRoutine(Routine routine, const void* owner) {
    return Running().StartRoutine(std::move(routine), owner);
}

void OpenModalLayer(const void* owner) {
    Running().Host().OpenModalLayer(owner);
}

void CloseModalLayer(const void* owner) {
    Running().Host().CloseModalLayer(owner);
}

bool ModalLayerOpen() {
    return Running().Host().ModalLayerOpen();
}

}  // namespace App

namespace Input {

int TouchCount() {
    return Running().Input().TouchCount();
}

bool MouseButtonHeld(int button) {
    return Running().Input().MouseButtonHeld(button);
}

bool KeyWentDown(Key key) {
    return Running().Input().KeyWentDown(key);
}

float TouchPressure() {
    return Running().Input().EventPressure();
}

}  // namespace Input
}  // namespace engine
