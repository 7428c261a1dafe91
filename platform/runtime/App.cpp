// The application-service facades of App.h, forwarding to the running engine. With no engine running
// (a component tested on its own) they answer as an idle device would.
#include "platform/runtime/App.h"

#include "platform/base/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/time/RoutineTask.h"

namespace engine::App {

void Quit() {
    if (Engine* e = Engine::Current()) e->Quit();
}

bool OpenUrl(std::string_view url) {
    Engine* e = Engine::Current();
    return e && e->GetBackend().OpenUrl(url);
}

bool OpenFolder(const std::filesystem::path& folder) {
    Engine* e = Engine::Current();
    return e && e->GetBackend().OpenFolder(folder);
}

int ScreenWidth() {
    Engine* e = Engine::Current();
    return e ? e->ScreenSize().w : 0;
}

int ScreenHeight() {
    Engine* e = Engine::Current();
    return e ? e->ScreenSize().h : 0;
}

float DeltaTime() {
    Engine* e = Engine::Current();
    return e ? e->DeltaTime() : 0;
}

RoutineHandle StartRoutine(Routine routine, const void* owner) {
    Engine* e = Engine::Current();
    return e ? e->Routines().Start(std::move(routine), owner) : RoutineHandle{};
}

void OpenModalLayer(const void* owner) {
    if (Engine* e = Engine::Current()) e->Modal().Open(owner);
}

void CloseModalLayer(const void* owner) {
    if (Engine* e = Engine::Current()) e->Modal().Close(owner);
}

bool ModalLayerOpen() {
    Engine* e = Engine::Current();
    return e && e->Modal().AnyOpen();
}

}  // namespace engine::App

namespace engine::Input {

int TouchCount() {
    Engine* e = Engine::Current();
    return e ? e->Input().TouchCount() : 0;
}

bool MouseButtonHeld(int button) {
    Engine* e = Engine::Current();
    return e && e->Input().MouseButtonHeld(button);
}

bool KeyWentDown(Key key) {
    Engine* e = Engine::Current();
    return e && e->Input().KeyWentDown(key);
}

float TouchPressure() {
    Engine* e = Engine::Current();
    return e ? e->Input().EventPressure() : -1.0f;
}

}  // namespace engine::Input
