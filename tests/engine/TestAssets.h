// A scratch asset folder for one test: files written into it, the engine's asset root pointed at it
// while the fixture lives, and a component type that records the pointer events it receives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Paths.h"
#include "platform/input/InputState.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "tests/support/ScratchFolder.h"

namespace enginetest {

// Records "object:event" for every pointer event bound to one of its operations, and its lifecycle.
class Recorder : public engine::Component {
public:
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    std::string tag;
    engine::SceneObject* other = nullptr;
    engine::ClipRef clip;
    // When set, each note also says whether the primary mouse button was held.
    static engine::InputState*& WatchedInput() {
        static engine::InputState* input = nullptr;
        return input;
    }

    void Note(const char* what) {
        std::string line = (tag.empty() ? Object().Name() : tag) + ":" + what;
        if (WatchedInput() && WatchedInput()->MouseButtonHeld(0)) line += "+held";
        Log().push_back(line);
    }
    void Down() { Note("down"); }
    void Up() { Note("up"); }
    void Enter() { Note("enter"); }
    void Exit() { Note("exit"); }
    void Clicked() { Note("click"); }
    void OnCreate() override { Note("create"); }
    void OnFirstFrame() override { Note("first"); }
    void OnDestroy() override { Note("destroy"); }

    static void Register() {
        engine::ComponentRegistry::Global()
            .Register<Recorder>("Recorder")
            .Field("tag", &Recorder::tag)
            .Field("other", &Recorder::other)
            .Field("clip", &Recorder::clip)
            .Operation("Down", &Recorder::Down)
            .Operation("Up", &Recorder::Up)
            .Operation("Enter", &Recorder::Enter)
            .Operation("Exit", &Recorder::Exit)
            .Operation("Clicked", &Recorder::Clicked);
    }
};

// A first-frame step ordered before the default (as an application controller is).
class EarlyRecorder : public Recorder {
public:
    static void Register() {
        engine::ComponentRegistry::Global().Register<EarlyRecorder>("EarlyRecorder").FirstFrameOrder(-100);
    }
};

class AssetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        Recorder::Register();
        EarlyRecorder::Register();
        Recorder::Log().clear();
        Recorder::WatchedInput() = nullptr;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = testsupport::FreshScratchFolder("engine",
                                               std::string(info->test_suite_name()) + "." + info->name());
        previousRoot = engine::AssetRoot();
        engine::SetAssetRoot(root);
    }
    void TearDown() override { engine::SetAssetRoot(previousRoot); }

    void Write(const std::string& relative, const std::string& text) {
        auto file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path root;
    std::filesystem::path previousRoot;
};

}  // namespace enginetest
