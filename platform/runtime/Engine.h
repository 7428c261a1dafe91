// The engine: owns the device backend, the audio engine, the settings store and the scene, and runs the
// frame loop. Between frames it waits on input and dispatches each event as it arrives, so a touch is
// heard without waiting for the next frame; per-frame steps and drawing run at the frame rate.
//
// Each frame: input facts roll over, components are created and take their first-frame steps, every
// component takes its per-frame step, timed routines resume, animators advance, delayed destroys come
// due, audio is rendered (headless), and the scene is laid out and drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Result.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputState.h"
#include "platform/render/DrawList.h"
#include "platform/runtime/Backend.h"
#include "platform/runtime/EngineOptions.h"
#include "platform/runtime/InputSource.h"
#include "platform/scene/Scene.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/ModalLayers.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/SceneView.h"

namespace engine {

class AudioEngine;
class SettingsStore;
class RoutineScheduler;
class CloudServices;

// The host of its scene (SceneHost): components reach it, and everything else it lends them, through
// their scene's context.
class Engine final : public SceneHost {
public:
    Engine(EngineOptions options, std::unique_ptr<Backend> backend);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose scene's context is the running one (SceneContext::Running); null when there is
    // none. For tests and tools that drive an engine from outside its scene; components ask their
    // scene's context instead.
    static Engine* Current();

    // Opens the settings store and the audio engine, reads the input script and loads the scene.
    [[nodiscard]] Result<void> Start();
    // Loads another scene (objects kept across loads stay).
    [[nodiscard]] Result<void> LoadScene(const std::string& file);

    // Runs frames until the app quits or the frame limit is reached, then shuts down. Returns 0, or 1
    // when a capture or dump asked for could not be written.
    int Run();
    // One frame, as Run steps it; tests call this directly.
    void Step();
    // Waits for input until the deadline, dispatching each event as it arrives.
    void DispatchUntil(std::chrono::steady_clock::time_point deadline);
    // Delivers one input event at once. A live event (from the device or the input script, between
    // frames) is the user's own: the release of a press not drawn yet waits for the next drawn frame, so
    // even the shortest tap shows what it struck.
    void Dispatch(const InputEvent& event, bool live = false);
    // Exit steps, captures and the save of unsaved settings. Run calls it; safe to call twice. False
    // when a capture or dump asked for could not be written (each is logged; the others are still
    // written).
    bool Shutdown();

    // Keeps an input source (MIDI) running until shutdown; it posts into this engine's backend.
    void AddInputSource(std::unique_ptr<InputSource> source) { inputSources.push_back(std::move(source)); }

    // SceneHost.
    void Quit() override { quitRequested = true; }
    bool OpenUrl(std::string_view url) override { return backend->OpenUrl(url); }
    bool OpenFolder(const std::filesystem::path& folder) override { return backend->OpenFolder(folder); }
    Size ScreenSize() const override { return backend->ScreenSize(); }
    void OpenModalLayer(const void* owner) override { modal.Open(owner); }
    void CloseModalLayer(const void* owner) override { modal.Close(owner); }
    bool ModalLayerOpen() const override { return modal.AnyOpen(); }

    bool QuitRequested() const { return quitRequested; }

    Scene& GetScene() { return *scene; }
    Backend& GetBackend() { return *backend; }
    InputState& Input() { return input; }
    SceneView& View() { return view; }
    PointerDispatcher& Pointers() { return *pointers; }
    AudioEngine* Audio() { return audio.get(); }
    SettingsStore* Settings() { return settings.get(); }
    RoutineScheduler& Routines() { return *routines; }
    // The cloud services' client, made by Start.
    CloudServices* Cloud() { return cloud.get(); }
    FocusNavigator& Focus() { return focus; }
    ModalLayers& Modal() { return modal; }
    const EngineOptions& Options() const { return options; }

    float DeltaTime() const { return deltaTime; }
    long FrameCount() const { return frame; }
    const DrawList& LastDrawList() const { return drawList; }

    // Lays the scene out for the current screen, so hit tests match what is drawn.
    void UpdateLayout();

    // The clock that frame times and the loop's pacing and rest are read from: the steady clock unless a
    // test gives one it controls (its backend then answers waits on the same clock). nullptr restores the
    // steady clock. Input event times stay on the steady clock, the clock of the audio device.
    void SetClock(std::function<std::chrono::steady_clock::time_point()> now);

private:
    // Makes this engine's scene context the running one, for the class-wide facades.
    void MakeRunning() { SceneContext::SetRunning(&scene->Context()); }
    void AdvanceAnimators(float dt);
    // Keys and MIDI to every active component that plays as an instrument.
    void DispatchToInstruments(const InputEvent& event);
    // True when nothing moves in a window: the last frame looked like the one before, no animation plays,
    // no component counts time in its frame step (SceneContext::KeepFramesComing), no routine runs and no
    // input waits for a frame. Run then sleeps until input arrives.
    bool AtRest() const;
    std::chrono::steady_clock::time_point Now() const { return clock(); }
    void RenderAudio(float dt);

    EngineOptions options;
    std::unique_ptr<Backend> backend;
    // After the backend, so they stop (in Shutdown, or here at the latest) before it goes.
    std::vector<std::unique_ptr<InputSource>> inputSources;
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<RoutineScheduler> routines;
    std::unique_ptr<CloudServices> cloud;
    std::unique_ptr<Scene> scene;
    InputState input;
    SceneView view;
    std::unique_ptr<PointerDispatcher> pointers;
    InputScript script;
    FocusNavigator focus;
    ModalLayers modal;
    DrawList drawList;

    long frame = 0;
    float deltaTime = 0;
    double audioFramesOwed = 0;
    bool quitRequested = false;
    bool shutDown = false;
    bool outputsWritten = true;
    std::uint64_t drawnFingerprint = 0;  // of the frame last drawn
    int unchangedFrames = 0;             // frames since then that would have looked the same
    bool redrawRequested = false;        // the next frame is drawn whatever it looks like
    bool animating = false;              // an animation played in the last frame
    static constexpr std::chrono::milliseconds atRestHeartbeat{500};
    std::chrono::steady_clock::time_point lastFrameStart{};
    // Set when the loop has rested: the moment the next frame's time counts from, without the stall cap.
    std::optional<std::chrono::steady_clock::time_point> restedFrom;
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
};

}  // namespace engine
