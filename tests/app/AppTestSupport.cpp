/*
 * Runs the app inside a test process and gives tests ways to drive and inspect it. SetUp registers
 * the components, resets the globals and picks the scratch folder; a test may then Store settings,
 * and StartApp builds the engine on that same settings file. After that, input goes straight to
 * the engine's Dispatch between frames, and the lookups all go through Object, which records a
 * failure for a missing path.
 */
#include "AppTestSupport.h"

#include <cstdlib>

#include "app/AppComponents.h"
#include "core/Globals.h"
#include "platform/anim/Animator.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "tests/support/ScratchFolder.h"

namespace apptest {

// Globals are static and outlive each test, so one test's changes would otherwise reach the next.
// Stored settings are applied on top when the app starts.
void ResetGlobals() {
    Globals::drumset = Globals::DrumSet::ROCK;
    Globals::ReverbOn = false;
    Globals::ShowEarphonesMsg = true;
    Globals::LagOpt = false;
}

void AppTest::SetUp() {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    ResetGlobals();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch =
        testsupport::FreshScratchFolder("app", std::string(info->test_suite_name()) + "." + info->name());
}

// Destroys the engine while the fixture is still whole; a derived TearDown that restores something
// the app uses should call this first.
void AppTest::TearDown() {
    app.reset();
}

// Call before StartApp, which reads the same file. A failed assertion returns from this function
// only, and the calling test goes on.
void AppTest::Store(const std::vector<Stored>& values) {
    auto store = engine::SettingsStore::Open(SettingsFile());
    ASSERT_TRUE(store);
    for (const Stored& v : values) {
        bool ok = v.kind == Stored::Kind::Int ? store->SetInt(v.key, v.i) : store->SetString(v.key, v.text);
        ASSERT_TRUE(ok) << v.key;
    }
    ASSERT_TRUE(store->Save());
}

void AppTest::StartApp(std::string scene, engine::Size screen) {
    engine::EngineOptions options;
    options.headless = true;
    // fixedFps and servicesUrl are read only here, so changing them after StartApp has no effect
    // on the run.
    options.fixedFps = fixedFps;
    options.screen = screen;
    options.settingsPath = SettingsFile();
    options.captureAudio = scratch / "capture.wav";
    options.scene = std::move(scene);
    options.servicesUrl = servicesUrl;
    app = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(screen));
    auto started = app->Start();
    ASSERT_TRUE(started) << started.ErrorText();
}

engine::SceneObject* AppTest::Object(const std::string& path) {
    engine::SceneObject* o = app->GetScene().FindPath(path);
    // Not fatal: the test goes on with null, so callers must check the result.
    if (!o) ADD_FAILURE() << "no object at " << path;
    return o;
}

engine::Vec2 AppTest::Centre(const std::string& path) {
    engine::SceneObject* o = Object(path);
    // A point off the screen, so input aimed at a missing object lands on no pad.
    if (!o) return {-1, -1};
    const engine::RectF& r = o->ScreenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

std::string AppTest::SpriteOf(const std::string& path) {
    engine::SceneObject* o = Object(path);
    auto* image = o ? o->GetComponent<engine::Image>() : nullptr;
    // A readable placeholder instead of a null access, so a comparison fails with text that tells
    // why.
    return image ? image->sprite.path : "(no image)";
}

std::string AppTest::StateOf(const std::string& path) {
    engine::SceneObject* o = Object(path);
    auto* animator = o ? o->GetComponent<engine::Animator>() : nullptr;
    return animator ? animator->CurrentState() : "(no animator)";
}

// Sends the key down only; no key up follows.
void AppTest::Key(engine::Key key) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::KeyDown;
    e.key = key;
    app->Dispatch(e);
}

void AppTest::Invoke(const std::string& kitPath, const std::string& operation) {
    engine::SceneObject* kit = Object(kitPath);
    ASSERT_TRUE(kit);
    // Kit objects are named after their component type.
    const engine::ComponentType* type = engine::ComponentRegistry::Global().Find(kit->Name());
    ASSERT_TRUE(type) << kit->Name();
    const engine::OperationInfo* op = type->FindOperation(operation);
    ASSERT_TRUE(op) << kit->Name() << " has no operation " << operation;
    // The operation takes a component, not the object, so it runs on the one whose type bears the
    // kit's name.
    for (auto& c : kit->Components())
        if (c->TypeName() == kit->Name()) op->invoke(*c);
}

void AppTest::Send(engine::InputEvent::Type type, engine::Vec2 at, std::int64_t id) {
    engine::InputEvent e;
    e.type = type;
    e.x = at.x;
    e.y = at.y;
    e.pointerId = id;
    e.button = 0;
    app->Dispatch(e);
}

}  // namespace apptest
