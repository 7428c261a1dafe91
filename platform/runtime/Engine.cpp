#include "platform/runtime/Engine.h"

#include <algorithm>
#include <thread>

#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/cloud/CloudServices.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/render/DrawListFingerprint.h"
#include "platform/runtime/CloudConfiguration.h"
#include "platform/runtime/SceneDump.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/settings/SettingsStore.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/time/RoutineTask.h"

namespace engine {

Engine* Engine::Current() {
    SceneContext* running = SceneContext::Running();
    return running ? dynamic_cast<Engine*>(running->host) : nullptr;
}

Engine::Engine(EngineOptions opts, std::unique_ptr<Backend> device)
    : options(std::move(opts)),
      backend(std::move(device)),
      routines(std::make_unique<RoutineScheduler>()),
      scene(std::make_unique<Scene>()) {
    pointers = std::make_unique<PointerDispatcher>(*scene, view, input);
    scene->SetObjectRemovedListener([this](SceneObject& o) {
        pointers->Forget(o);
        focus.Forget(o);
        // A modal layer whose owner leaves the scene closes with it.
        for (auto& c : o.Components()) modal.Close(c.get());
        // A routine started by a component ends with it.
        for (auto& c : o.Components()) routines->StopAll(c.get());
    });
    view.SetTextMeasurer([this](std::string_view text, std::string_view font, float px, float wrap) {
        return backend->MeasureText(text, font, px, wrap);
    });
    SceneContext& context = scene->Context();
    context.routines = routines.get();
    context.input = &input;
    context.host = this;
    MakeRunning();
}

Engine::~Engine() {
    // While it goes, the facades its components call on the way out read this engine; afterwards the
    // engine that ran before it runs again, if it was another.
    SceneContext* const mine = &scene->Context();
    SceneContext* const before = SceneContext::Running();
    SceneContext::SetRunning(mine);
    Shutdown();
    // The scene goes first: its components may still reach the engine's services while they are freed.
    scene.reset();
    SceneContext::SetRunning(before == mine ? nullptr : before);
    // The client's background routines run on the scheduler, so it goes before the scheduler does.
    cloud.reset();
    routines.reset();
}

Result<void> Engine::Start() {
    MakeRunning();
    auto settingsFile = options.settingsPath.empty() ? SettingsStore::DefaultFile() : options.settingsPath;
    // Never fails: a file that cannot be used is logged and the app plays on defaults.
    settings = SettingsStore::Open(settingsFile);
    cloud = std::make_unique<CloudServices>(CloudSetupFor(options, settingsFile, *routines));

    AudioConfig audioConfig;
    audioConfig.headless = options.headless;
    audioConfig.openDevice = backend->AudioOutput();
    audioConfig.bufferFrames = options.audioBuffer;
    audioConfig.timing = options.audioTiming;
    audioConfig.headroom = options.audioHeadroom;
    audioConfig.limiterLookAheadSeconds = options.audioLimiterLookAheadSeconds;
    audioConfig.capturePath = options.captureAudio.string();
    audio = AudioEngine::Create(audioConfig);
    scene->Context().settings = settings.get();
    scene->Context().cloud = cloud.get();
    if (!audio) return Error{"the audio engine cannot be started"};
    scene->Context().mixer = audio.get();
    scene->Loader().SetClipLoader([this](std::string_view path) { return audio->LoadClip(path); });
    scene->Loader().SetClipPrefetcher(
        [this](const std::vector<std::string>& paths) { audio->PreloadClips(paths); });

    if (!options.inputScript.empty()) {
        auto loaded = InputScript::Load(options.inputScript);
        if (!loaded) return Error{loaded.ErrorText()};
        script = std::move(loaded.Value());
    }
    return LoadScene(options.scene);
}

Result<void> Engine::LoadScene(const std::string& file) {
    MakeRunning();
    auto loaded = scene->Load(file);
    if (!loaded) return loaded;
    UpdateLayout();
    return {};
}

void Engine::UpdateLayout() {
    view.Update(*scene, backend->ScreenSize(), scene->Loader().Settings().referenceResolution);
}

void Engine::Step() {
    MakeRunning();
    auto now = Now();
    float fps = static_cast<float>(options.fixedFps > 0 ? options.fixedFps : std::max(1, options.targetFps));
    if (options.fixedFps > 0 || frame == 0) {
        deltaTime = 1.f / fps;
    } else if (restedFrom) {
        // After a rest the frame sees the real time that passed, however long: nothing moved in it, so
        // nothing is flung forward, and whatever counts time across it (a heartbeat's look) counts it all.
        deltaTime = std::max(0.f, std::chrono::duration<float>(now - *restedFrom).count());
    } else {
        // Long stalls (a debugger, a suspended window) must not fling animations and timers forward.
        deltaTime = std::clamp(std::chrono::duration<float>(now - lastFrameStart).count(), 0.f, 0.1f);
    }
    restedFrom.reset();
    lastFrameStart = now;
    scene->Context().deltaTime = deltaTime;
    // Asked for again by every frame step that still counts time.
    scene->Context().framesWanted = false;

    input.BeginFrame();
    // After BeginFrame, so that a touch ending here is still counted through this frame's steps.
    pointers->DeliverDue();
    scene->CreatePending();
    scene->RunFirstFrameSteps();
    // Keys move the focus and press buttons before the steps, as pointer clicks arrive before them.
    focus.Step(*scene, input, modal, backend->ScreenSize());
    scene->RunFrameSteps();
    routines->Tick(deltaTime);
    AdvanceAnimators(deltaTime);
    scene->AdvanceDelayedDestroys(deltaTime);
    scene->FreeDestroyed();
    RenderAudio(deltaTime);

    UpdateLayout();
    view.SetFocus(focus.Focused());
    view.BuildDrawList(drawList);
    drawList.clearColor = scene->Loader().Settings().background;
    // A window is drawn only when the frame would look different from the last one drawn; headless
    // runs draw every frame, as captures and dumps expect, and need no fingerprint.
    const std::uint64_t fingerprint = options.headless ? 0 : DrawListFingerprint(drawList);
    if (options.headless || frame == 0 || redrawRequested || fingerprint != drawnFingerprint) {
        backend->Present(drawList);
        drawnFingerprint = fingerprint;
        redrawRequested = false;
        unchangedFrames = 0;
    } else {
        ++unchangedFrames;
    }
    // The screen shows what this frame would draw either way.
    pointers->FrameDrawn();
    ++frame;
}

bool Engine::AtRest() const {
    // Automation (a script, a frame limit, an audio capture to drain) keeps its frames coming.
    if (options.headless || !options.inputScript.empty() || options.quitAfter >= 0 ||
        !options.captureAudio.empty())
        return false;
    return unchangedFrames > 0 && !animating && !scene->Context().framesWanted &&
           routines->RunningCount() == 0 && !pointers->HoldsEvents() && !scene->HasDelayedDestroys();
}

void Engine::AdvanceAnimators(float dt) {
    // The scene keeps its animators by type: no component is cast to find them.
    const ComponentType* animators = RegisteredType<Animator>();
    if (!animators) return;
    // A copy: an animation may activate objects, and so create animators, as it advances.
    std::vector<Component*> current = scene->CreatedOfType(*animators);
    animating = false;
    for (Component* c : current) {
        if (!c->Object().Destroyed() && c->Object().ActiveInHierarchy()) {
            auto* animator = static_cast<Animator*>(c);
            animator->Advance(dt);
            animating = animating || animator->IsPlaying();
        }
    }
}

void Engine::RenderAudio(float dt) {
    if (!audio) return;
    if (!options.headless) {
        audio->Update();
        return;
    }
    // Headless audio follows the frames: each frame renders the samples its frame time covers,
    // carrying the fraction so that no sample is lost over a long run.
    audioFramesOwed += static_cast<double>(dt) * audio->SampleRate();
    int frames = static_cast<int>(audioFramesOwed);
    audioFramesOwed -= frames;
    if (frames > 0) audio->RenderFrames(frames);
}

void Engine::Dispatch(const InputEvent& event, bool live) {
    MakeRunning();
    // Every sound a handler starts for this event carries the moment the event arrived.
    struct EventTimeScope {
        AudioEngine* audio;
        EventTimeScope(AudioEngine* audio, std::chrono::steady_clock::time_point time) : audio(audio) {
            if (audio && time != std::chrono::steady_clock::time_point{}) audio->SetEventTime(time);
        }
        ~EventTimeScope() {
            if (audio) audio->SetEventTime(std::nullopt);
        }
    } scope(audio.get(), event.time);
    // A touch's pressure, for the handlers that make a light touch a soft hit.
    struct PressureScope {
        InputState& input;
        PressureScope(InputState& input, float pressure) : input(input) { input.SetEventPressure(pressure); }
        ~PressureScope() { input.SetEventPressure(-1); }
    } pressure(input, event.type == InputEvent::Type::TouchDown || event.type == InputEvent::Type::TouchMove
                          ? event.pressure
                          : -1.0f);
    switch (event.type) {
        case InputEvent::Type::Quit:
            quitRequested = true;
            break;
        case InputEvent::Type::Resize: {
            // A turn moves every pad and button: pointers held across it end while the old layout
            // still stands, so nothing stays struck and nothing sounds twice.
            const Size now = backend->ScreenSize();
            if ((now.w <= now.h) != view.PortraitScreen()) pointers->EndAll();
            UpdateLayout();
            redrawRequested = true;
            break;
        }
        case InputEvent::Type::Wake:
            break;
        case InputEvent::Type::MidiNote:
        case InputEvent::Type::MidiAftertouch:
            DispatchToInstruments(event);
            break;
        case InputEvent::Type::KeyDown:
        case InputEvent::Type::KeyUp:
            live ? pointers->DispatchLive(event) : pointers->Dispatch(event);
            DispatchToInstruments(event);
            break;
        default:
            live ? pointers->DispatchLive(event) : pointers->Dispatch(event);
            break;
    }
}

void Engine::DispatchToInstruments(const InputEvent& event) {
    for (const auto& type : ComponentRegistry::Global().Types()) {
        if (!type->instrumentTarget) continue;
        // By index: a handler that makes a component of the type grows the list under the loop.
        const std::vector<Component*>& components = scene->CreatedOfType(*type);
        for (size_t i = 0; i < components.size(); ++i) {
            Component* c = components[i];
            if (c->Object().Destroyed() || !c->Object().ActiveInHierarchy()) continue;
            InstrumentTarget* target = type->instrumentTarget(*c);
            switch (event.type) {
                case InputEvent::Type::KeyDown:
                    target->OnInstrumentKey(event.key, true);
                    break;
                case InputEvent::Type::KeyUp:
                    target->OnInstrumentKey(event.key, false);
                    break;
                case InputEvent::Type::MidiNote:
                    target->OnMidiNote(event.note, event.value);
                    break;
                case InputEvent::Type::MidiAftertouch:
                    target->OnMidiAftertouch(event.note, event.value);
                    break;
                default:
                    break;
            }
        }
    }
}

void Engine::DispatchUntil(std::chrono::steady_clock::time_point deadline) {
    InputEvent event;
    while (!quitRequested && backend->WaitEvent(deadline, event)) Dispatch(event, true);
}

void Engine::SetClock(std::function<std::chrono::steady_clock::time_point()> now) {
    clock = now ? std::move(now) : [] { return std::chrono::steady_clock::now(); };
}

int Engine::Run() {
    using SteadyClock = std::chrono::steady_clock;
    float fps = static_cast<float>(options.fixedFps > 0 ? options.fixedFps : std::max(1, options.targetFps));
    auto period = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
    bool paced = !options.headless || options.realtime || options.fixedFps <= 0;
    auto nextFrame = Now();
    while (!quitRequested && (options.quitAfter < 0 || frame < options.quitAfter)) {
        for (const InputEvent& e : script.EventsFor(frame, backend->ScreenSize())) {
            InputEvent timed = e;
            timed.time = SteadyClock::now();
            if (timed.type == InputEvent::Type::Resize) {
                // A scripted resize goes through the backend as a device's would, so the screen changes.
                backend->PostEvent(timed);
                DispatchUntil(Now());
                continue;
            }
            Dispatch(timed, true);
        }
        Step();
        if (quitRequested) break;
        if (paced && AtRest()) {
            // Nothing moves: the loop sleeps in the input wait, and the first event reaches its handler
            // at once. A rare heartbeat lets components that poll in their frame steps look again.
            InputEvent event;
            if (backend->WaitEvent(Now() + atRestHeartbeat, event)) {
                // The rest ends with the event, and the next frame's time counts from its arrival: what
                // the event starts (a countdown, a struck picture, a slide) starts then, not at the last
                // frame drawn before the rest.
                restedFrom = Now();
                Dispatch(event, true);
                DispatchUntil(Now());
            } else {
                // A heartbeat: the whole rest is real time that the frame sees.
                restedFrom = lastFrameStart;
            }
            nextFrame = Now();
            continue;
        }
        if (paced) {
            nextFrame += period;
            auto now = Now();
            // After a long stall, start pacing afresh instead of racing to catch up.
            if (nextFrame < now - period) nextFrame = now;
            DispatchUntil(nextFrame);
        } else {
            DispatchUntil(Now());
        }
    }
    return Shutdown() ? 0 : 1;
}

bool Engine::Shutdown() {
    if (shutDown) return outputsWritten;
    shutDown = true;
    MakeRunning();
    // Nothing more comes in while the app exits.
    inputSources.clear();
    // Every output asked for is attempted, whichever failed before it.
    auto failed = [this](const std::string& what) {
        LogError(what);
        outputsWritten = false;
    };
    if (!options.captureFrame.empty()) {
        if (frame == 0)
            failed("no frame was drawn for the frame capture " + options.captureFrame.string());
        else if (!backend->CaptureFrame(options.captureFrame))
            failed("cannot write the frame capture " + options.captureFrame.string());
    }
    if (!options.dumpScene.empty()) {
        const DumpTextMeasurer measure = [this](std::string_view text, std::string_view font, float px,
                                                float wrap) {
            return backend->MeasureText(text, font, px, wrap);
        };
        if (!WriteSceneDump(*scene, backend->ScreenSize(), options.dumpScene, focus.Focused(), measure))
            failed("cannot write the scene dump " + options.dumpScene.string());
    }
    if (scene) scene->RunAppExit();
    if (!options.captureAudio.empty() && (!audio || !audio->FinishCapture()))
        failed("cannot write the audio capture " + options.captureAudio.string());
    // The store logs a failure itself, once for each reason, and names its file.
    if (settings && settings->HasUnsavedChanges()) (void)settings->Save();
    return outputsWritten;
}

}  // namespace engine
