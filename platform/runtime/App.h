// The application services and input facts of the running engine, for code that has no component to ask:
// the class-wide facades and tests. Each reads the running engine's scene context (SceneContext::Running);
// a component asks its own scene's context instead (Component::Context()). Main thread only.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/input/InputEvent.h"
#include "platform/time/Routine.h"
#include "platform/time/RoutineScheduler.h"

namespace engine::App {

// Ends the application after the current step; exit steps run on the way out.
void Quit();
// Hands the link to the platform's open-link facility; false when there is none.
bool OpenUrl(std::string_view url);
// Shows one of the app's own folders in the system's file manager through the same facility.
bool OpenFolder(const std::filesystem::path& folder);
int ScreenWidth();
int ScreenHeight();
// Starts a timed routine on the main thread; one owned by a component ends when the component's object
// leaves the scene.
RoutineHandle StartRoutine(Routine routine, const void* owner);

// Modal layers (see ModalLayers): a popup or panel that takes the arrow keys and Enter for itself opens
// one while it is shown, so the focus navigation of the panels below stands still. `owner` is usually the
// component; its layer closes by itself when the component's object leaves the scene.
void OpenModalLayer(const void* owner);
void CloseModalLayer(const void* owner);
bool ModalLayerOpen();

}  // namespace engine::App

namespace engine::Input {

int TouchCount();
bool MouseButtonHeld(int button);
bool KeyWentDown(Key key);
// How hard the touch being handled presses, 0..1; below 0 when the screen does not say or the event
// is not a touch.
float TouchPressure();

}  // namespace engine::Input
