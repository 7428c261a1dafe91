#include "core/AppController.h"

#include <string>

#include "apptools/popup/Vantix.h"
#include "core/Globals.h"
#include "core/Prefs.h"
#include "kits/Jazzset.h"
#include "kits/Metalset.h"
#include "kits/Rockset.h"
#include "platform/base/Log.h"
#include "platform/input/InputState.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "services/Analytics.h"
#include "takes/TakeRenderer.h"

static_assert(AppController::kPoolStreams == TakeRenderer::kPoolStreams,
              "a take renders through a pool of the app's size");

namespace {

// A scene without one of the kits still starts; the log says which reference is missing.
template <class Kit>
void BringOnScreen(Kit* kit, const char* field) {
    if (kit)
        kit->InScreen();
    else
        engine::LogError(std::string("AppController: no ") + field + " in the scene to bring on screen");
}

}  // namespace

void AppController::OnCreate() {
    // Globals holds the stored values before any component takes its first-frame step.
    Prefs::LoadPrefs();
}

void AppController::OnFirstFrame() {
    if (!engine::LowLatencyPool(Context().mixer).MakePool(kPoolStreams))
        engine::LogError("AppController: no audio engine for the sample pool");

    // Returns at once: the start goes on by itself, and nothing here depends on its outcome.
    if (analytics) analytics->StartAnalytics();

    // The other two kits stay where the scene starts them: off screen.
    switch (Globals::drumset) {
        case Globals::DrumSet::JAZZ:
            BringOnScreen(jazzset, "jazzset");
            break;
        case Globals::DrumSet::METAL:
            BringOnScreen(metalset, "metalset");
            break;
        case Globals::DrumSet::ROCK:
            BringOnScreen(rockset, "rockset");
            break;
    }

    // Shown at every start until its "OK" is pressed; leaving without pressing it keeps it due.
    if (Globals::ShowEarphonesMsg)
        Vantix::Show("Recommended",
                     "To enjoy Pulvano audio at its best, it is recommended to connect speakers or earphones",
                     "OK", &AppController::AcknowledgeEarphones);
}

void AppController::AcknowledgeEarphones() {
    Globals::ShowEarphonesMsg = false;
    // Saving stores all three settings, so "ShowearphonesMSG" becomes 0 beside the kit and lag setting.
    Prefs::SavePrefs();
}

void AppController::OnFrame() {
    // Escape is also what a device's back button reports; it quits whatever panel or popup is open.
    engine::SceneContext& context = Context();
    if (context.Input().KeyWentDown(engine::Key::Escape)) context.Host().Quit();
}

void AppController::OnAppExit() {
    engine::LowLatencyPool(Context().mixer).ReleasePool();
}

void AppController::Register() {
    engine::ComponentRegistry::Global()
        .Register<AppController>("AppController")
        .FirstFrameOrder(-100)
        .Field("rockset", &AppController::rockset)
        .Field("jazzset", &AppController::jazzset)
        .Field("metalset", &AppController::metalset)
        .Field("analytics", &AppController::analytics);
}
