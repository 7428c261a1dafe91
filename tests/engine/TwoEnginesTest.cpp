// Two engines in one process: each engine's components reach that engine alone through their scene's
// context (its settings, routines, input, host and cloud client), whichever engine was made last, and
// the class-wide facades read the engine that is running.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestAssets.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/cloud/CloudServices.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/UserSettings.h"
#include "platform/scene/SceneContext.h"
#include "platform/settings/SettingsStore.h"
#include "platform/time/Awaitables.h"

namespace {

// Leaves its name in its engine's settings, counts the Escape presses and the frames of its routine that
// its own engine delivers, quits its engine on Space, and notes the name the class-wide settings facade
// finds while its engine steps.
class Tenant : public engine::Component {
public:
    std::string name;
    int escapes = 0;
    int ticks = 0;
    std::string seenByFacade;

    void OnCreate() override { (void)engine::UserSettings::SetString(Context(), "tenant", name); }
    void OnFirstFrame() override { (void)Context().StartRoutine(Tick(), this); }
    void OnFrame() override {
        engine::SceneContext& context = Context();
        if (context.Input().KeyWentDown(engine::Key::Escape)) ++escapes;
        if (context.Input().KeyWentDown(engine::Key::Space)) context.Host().Quit();
        seenByFacade = engine::UserSettings::GetString("tenant", "(none)");
    }
    engine::Routine Tick() {
        for (;;) {
            co_await engine::NextFrame();
            ++ticks;
        }
    }
    static void Register() {
        engine::ComponentRegistry::Global().Register<Tenant>("Tenant").Field("name", &Tenant::name);
    }
};

class TwoEnginesTest : public enginetest::AssetFolder {
protected:
    void SetUp() override {
        AssetFolder::SetUp();
        Tenant::Register();
        for (const char* name : {"A", "B"})
            Write(
                std::string("Scenes/") + name + ".json",
                std::string(R"({"objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]},
                  {"name": "Tenant", "components": [{"type": "Tenant", "name": ")") +
                    name + R"("}]}]})");
    }

    std::unique_ptr<engine::Engine> Make(const std::string& name) {
        engine::EngineOptions options;
        options.headless = true;
        options.fixedFps = 60;
        options.scene = "Scenes/" + name + ".json";
        options.settingsPath = root / (name + " settings.db");
        options.screen = {320, 200};
        auto made = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
        auto started = made->Start();
        EXPECT_TRUE(started) << started.ErrorText();
        return made;
    }

    static Tenant& TenantOf(engine::Engine& e) {
        engine::SceneObject* object = e.GetScene().Find("Tenant");
        EXPECT_NE(object, nullptr);
        return *object->GetComponent<Tenant>();
    }

    static void Key(engine::Engine& e, engine::Key key) {
        engine::InputEvent event;
        event.type = engine::InputEvent::Type::KeyDown;
        event.key = key;
        e.Dispatch(event);
    }
};

TEST_F(TwoEnginesTest, EnginesSideBySideEachServeOnlyTheirOwnComponents) {
    auto a = Make("A");
    auto b = Make("B");  // made last: the facades would find B if they read the engine made last
    a->Step();
    b->Step();
    Tenant& tenantA = TenantOf(*a);
    Tenant& tenantB = TenantOf(*b);

    EXPECT_EQ(a->Settings()->GetString("tenant"), "A");
    EXPECT_EQ(b->Settings()->GetString("tenant"), "B");

    Key(*a, engine::Key::Escape);
    Key(*b, engine::Key::Space);
    a->Step();
    b->Step();
    EXPECT_EQ(tenantA.escapes, 1);
    EXPECT_EQ(tenantB.escapes, 0);
    EXPECT_FALSE(a->QuitRequested());
    EXPECT_TRUE(b->QuitRequested());

    // Each routine resumes with its own engine's frames.
    const int ticksB = tenantB.ticks;
    for (int i = 0; i < 3; ++i) a->Step();
    EXPECT_EQ(tenantB.ticks, ticksB);
    EXPECT_EQ(tenantA.ticks, ticksB + 3);

    // While an engine steps, the class-wide facades read that engine.
    EXPECT_EQ(tenantA.seenByFacade, "A");
    b->Step();
    EXPECT_EQ(tenantB.seenByFacade, "B");
    EXPECT_EQ(engine::Engine::Current(), b.get());
}

TEST_F(TwoEnginesTest, AnEngineRunsFromItsNextStepAfterTheRunningOneGoesAndAfterTheLastNoneDoes) {
    auto a = Make("A");
    auto b = Make("B");
    b->Step();
    a->Step();
    b->Step();
    ASSERT_EQ(engine::Engine::Current(), b.get());
    b.reset();
    EXPECT_EQ(engine::Engine::Current(), nullptr) << "the facades never read an engine that has gone";
    a->Step();
    EXPECT_EQ(engine::Engine::Current(), a.get());
    EXPECT_EQ(engine::UserSettings::GetString("tenant", "(none)"), "A");

    // An engine that goes while another runs leaves that one running.
    auto c = Make("B");
    a->Step();
    c->Step();
    a.reset();
    EXPECT_EQ(engine::Engine::Current(), c.get());
    c.reset();

    // With no engine left the facades answer as an idle device does.
    EXPECT_EQ(engine::Engine::Current(), nullptr);
    EXPECT_EQ(engine::SceneContext::Running(), nullptr);
    EXPECT_EQ(engine::UserSettings::GetString("tenant", "(none)"), "(none)");
    EXPECT_FALSE(engine::UserSettings::SetInt("tenant", 1));
    EXPECT_EQ(engine::App::ScreenWidth(), 0);
    EXPECT_FALSE(engine::App::StartRoutine(Tenant().Tick(), nullptr));
    EXPECT_EQ(engine::CloudServices::Current().BaseAddress(), "");
}

TEST_F(TwoEnginesTest, ASceneWithNoEngineGivesItsComponentsAnIdleDevice) {
    auto a = Make("A");  // running, but not the owner of the scene below
    Write("Scenes/Alone.json",
          R"({"objects": [{"name": "Tenant", "components": [{"type": "Tenant", "name": "alone"}]}]})");
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("Scenes/Alone.json"));
    scene.CreatePending();
    scene.RunFirstFrameSteps();
    Tenant& alone = *scene.Find("Tenant")->GetComponent<Tenant>();
    const engine::SceneContext& context = alone.Context();

    EXPECT_EQ(a->Settings()->GetString("tenant"), "A") << "the running engine's settings were not touched";
    EXPECT_FALSE(engine::UserSettings::HasKey(context, "tenant"));
    EXPECT_EQ(a->Routines().RunningCount(&alone), 0u) << "no routine started on the running engine";
    EXPECT_EQ(context.Host().ScreenSize(), engine::Size{});
    EXPECT_FALSE(context.Host().OpenUrl("https://example.invalid/"));
    context.Host().OpenModalLayer(&alone);
    EXPECT_FALSE(context.Host().ModalLayerOpen());
    EXPECT_FALSE(a->ModalLayerOpen());
    EXPECT_EQ(context.Input().TouchCount(), 0);
    EXPECT_LT(context.Input().EventPressure(), 0);
    EXPECT_EQ(engine::CloudServices::Of(context).BaseAddress(), "");
    EXPECT_FALSE(context.LandscapeScreen());

    // A component on no object at all gets the same idle context.
    const Tenant loose;
    EXPECT_EQ(loose.Context().settings, nullptr);
    EXPECT_FALSE(loose.Context().StartRoutine(Tenant().Tick(), &loose));
    EXPECT_EQ(a->Routines().RunningCount(&loose), 0u);
}

}  // namespace
