// The real app, headless on the main scene: once the first frame is drawn, the pictures of the kits
// waiting off screen are prepared in the background, so that sliding another kit in draws it from them
// without a frame waiting for any raster.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "app/AppComponents.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/settings/SettingsStore.h"
#include "tests/render/RenderTestSupport.h"

namespace {

void Invoke(engine::Engine& app, const std::string& kitPath, const std::string& operation) {
    engine::SceneObject* kit = app.GetScene().FindPath(kitPath);
    ASSERT_TRUE(kit) << kitPath;
    // Kit objects are named after their component type.
    const engine::ComponentType* type = engine::ComponentRegistry::Global().Find(kit->Name());
    ASSERT_TRUE(type) << kit->Name();
    const engine::OperationInfo* op = type->FindOperation(operation);
    ASSERT_TRUE(op) << kit->Name() << " has no operation " << operation;
    for (auto& c : kit->Components())
        if (c->TypeName() == kit->Name()) op->invoke(*c);
}

int SpritesOnScreen(const engine::Engine& app, std::string_view folder, engine::Size screen) {
    int count = 0;
    for (const engine::DrawCommand& c : app.LastDrawList().commands)
        if (c.sprite.starts_with(folder) && c.rect.x < static_cast<float>(screen.w) &&
            c.rect.x + c.rect.w > 0)
            ++count;
    return count;
}

// The real app on a fresh store (but for the speakers/earphones recommendation, acknowledged before, so
// no dialog covers the kit), its first frames drawn and every picture it listed to prepare ahead made.
class KitSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        RegisterAppComponents();
        options.headless = true;
        options.fixedFps = 60;
        options.screen = {800, 450};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        options.settingsPath =
            rendertest::ScratchFolder(std::string("kit-switch-") + info->name()) / "settings.db";
        std::filesystem::remove(options.settingsPath);
        {
            auto store = engine::SettingsStore::Open(options.settingsPath);
            ASSERT_TRUE(store && store->SetInt("ShowearphonesMSG", 0) && store->Save());
        }
        auto owned = engine::HeadlessBackend::Create(options.screen);
        ASSERT_TRUE(owned);
        backendPtr = owned.get();
        app = std::make_unique<engine::Engine>(options, std::move(owned));
        ASSERT_TRUE(app->Start());
        for (int i = 0; i < 3; ++i) app->Step();
        ASSERT_GT(SpritesOnScreen(*app, "Art/Rock/", options.screen), 10) << "a first run shows the rock kit";
        backendPtr->WaitForPreparedSprites();
        app->Step();
        backendPtr->WaitForFrame();
    }

    engine::EngineOptions options;
    engine::HeadlessBackend* backendPtr = nullptr;
    std::unique_ptr<engine::Engine> app;
};

TEST_F(KitSwitch, SlidingKitIsDrawnFromPicturesPreparedAhead) {
    engine::HeadlessBackend& backend = *backendPtr;
    auto before = backend.SpriteStats();
    // Every picture of the two kits waiting off screen and the struck pictures of the kit on screen,
    // each file at each size it is listed at (rock's two snares share one picture at two sizes).
    std::set<std::tuple<std::string_view, int, int>> waiting;
    for (const engine::DrawCommand& c : app->LastDrawList().ahead)
        waiting.insert(
            {c.sprite, static_cast<int>(std::lround(c.rect.w)), static_cast<int>(std::lround(c.rect.h))});
    EXPECT_GT(waiting.size(), 25u);
    EXPECT_EQ(before.preparedAhead, waiting.size());
    EXPECT_EQ(before.preparedUsed, 0u);

    Invoke(*app, "Main/Rockset", "SlideOut");
    Invoke(*app, "Main/Jazzset", "SlideIn");
    for (int i = 0; i < 30; ++i) app->Step();
    backend.WaitForFrame();
    EXPECT_GT(SpritesOnScreen(*app, "Art/Jazz/", options.screen), 10);
    EXPECT_EQ(SpritesOnScreen(*app, "Art/Rock/", options.screen), 0);
    auto after = backend.SpriteStats();
    EXPECT_EQ(after.rasterisedForFrames, before.rasterisedForFrames)
        << "no frame of the slide waited for a raster";
    EXPECT_GE(after.preparedUsed, 15u);
}

}  // namespace

TEST_F(KitSwitch, APadsStruckPictureIsReadyBeforeTheFirstHit) {
    engine::HeadlessBackend& backend = *backendPtr;
    auto before = backend.SpriteStats();

    const engine::RectF& snare = app->GetScene().FindPath("Main/Rockset/snare1")->ScreenRect();
    engine::InputEvent touch;
    touch.type = engine::InputEvent::Type::TouchDown;
    touch.pointerId = 1;
    touch.x = snare.x + snare.w / 2;
    touch.y = snare.y + snare.h / 2;
    app->Dispatch(touch);
    app->Step();
    backend.WaitForFrame();
    bool struck = false;
    for (const engine::DrawCommand& c : app->LastDrawList().commands)
        struck = struck || c.sprite == "Art/Rock/snare1_hit.svg";
    EXPECT_TRUE(struck);
    EXPECT_EQ(backend.SpriteStats().rasterisedForFrames, before.rasterisedForFrames)
        << "the struck picture was prepared ahead, not rasterised for the frame of the hit";
}
