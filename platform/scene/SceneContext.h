// What the components on a scene learn from the scene's owner rather than from a process-wide engine:
// the mixer their sounds go to, the settings store, the timed routines, the input facts, the host's
// services (quitting, links, the screen, modal layers), the cloud services' client, the time of the frame
// being stepped and the layout's scale. The owner (the frame loop) fills it in and keeps what it points to
// alive for as long as the scene lives. A scene built on its own (a test putting objects together by hand)
// has none of them, and its components then act as they would on an idle, silent device.
//
// A component reaches its own scene's context (Component::Context()); only the class-wide facades, which
// have no component to ask, read the context of the running engine (Running()). Main thread only.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/base/Geometry.h"
#include "platform/time/Routine.h"
#include "platform/time/RoutineScheduler.h"

namespace engine {

class AudioEngine;
class CloudServices;
class InputState;
class SettingsStore;

// What the owner of a scene does for its components beyond the scene itself. The engine is the host of
// its scene; a scene with no host gets IdleHost().
class SceneHost {
public:
    virtual ~SceneHost() = default;

    // Ends the run after the current step; exit steps run on the way out.
    virtual void Quit() = 0;
    // Hands the link, or one of the app's own folders, to the platform's open-link facility; false when
    // there is none.
    virtual bool OpenUrl(std::string_view url) = 0;
    virtual bool OpenFolder(const std::filesystem::path& folder) = 0;
    // The screen's size in pixels.
    virtual Size ScreenSize() const = 0;
    // Modal layers (see ModalLayers): a popup or panel that takes the arrow keys and Enter for itself
    // opens one while it is shown; its layer closes by itself when its owner leaves the scene.
    virtual void OpenModalLayer(const void* owner) = 0;
    virtual void CloseModalLayer(const void* owner) = 0;
    virtual bool ModalLayerOpen() const = 0;
};

struct SceneContext {
    // The mixer that scene audio plays through; null when the scene has none.
    AudioEngine* mixer = nullptr;
    // The persistent key-value settings; null when the scene has none.
    SettingsStore* settings = nullptr;
    // The timed routines of the main thread; null when the scene has none.
    RoutineScheduler* routines = nullptr;
    // The input facts of the frame being stepped; null when the scene has none.
    const InputState* input = nullptr;
    // The scene's owner; null when the scene has none.
    SceneHost* host = nullptr;
    // The cloud services' client of this run; null when the scene has none (CloudServices::Of then gives
    // an unconfigured client).
    CloudServices* cloud = nullptr;

    // Seconds of frame time of the step now running.
    float deltaTime = 0;
    // Screen pixels per reference unit, as of the last layout.
    float pixelsPerUnit = 1;
    // Whether the last layout was for a portrait screen (width not above height).
    bool portraitScreen = false;

    // A component whose frame step counts time (a countdown, a picture shown for a moment) calls this in
    // every step while it counts, and where it starts counting: a window's loop then keeps stepping
    // frames at the frame rate instead of resting, so the count sees the time as it passes. The loop
    // clears it before each frame's steps.
    void KeepFramesComing() { framesWanted = true; }
    bool framesWanted = false;

    // The input facts, or those of an idle device (no touch, no button, no key) when there are none.
    const InputState& Input() const;
    // The host, or IdleHost() when there is none.
    SceneHost& Host() const { return host ? *host : IdleHost(); }
    // Starts a timed routine on the main thread; one owned by a component ends when the component's
    // object leaves the scene. An empty handle, and nothing started, when there are no routines.
    RoutineHandle StartRoutine(Routine routine, const void* owner) const;
    // Whether the screen is landscape: wider than it is high (so a square screen is portrait), asked
    // afresh at each call.
    bool LandscapeScreen() const;

    // A host that quits nothing, opens nothing, has a screen of no size and never has a modal layer open.
    static SceneHost& IdleHost();

    // The context of the running engine's scene, for the class-wide facades that have no component to
    // ask; null while no engine runs. The engine makes its own context the running one when it is made
    // and whenever it starts, steps, dispatches or shuts down, and clears it when it goes, so two
    // engines in one process each find their own while they run.
    static SceneContext* Running();
    static void SetRunning(SceneContext* context);
    // Clears the running context if it is `context` (an engine going away).
    static void ClearRunning(const SceneContext* context);
};

}  // namespace engine
