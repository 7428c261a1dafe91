// Asset folders made to break the loader: links that loop or lead out, unreadable folders, devices and
// pipes, files far too large, documents nested past any sane depth and numbers no float holds. Each
// ends in an error that names the file and the place, at once; a sound stays non-fatal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TestAssets.h"
#include "platform/base/Log.h"
#include "tests/support/ScopedFileModesBind.h"

namespace {

namespace fs = std::filesystem;

// One way to break the loader: the files to make, the scene that leads to them and the message
// that must come out.
struct HostileCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Makes the hostile files under the asset root; the scene is Scenes/Hostile.json.
    std::function<void(const fs::path& root)> make;
    std::string scene;     // the text of Scenes/Hostile.json
    // When true, the expected text is looked for in the error log; when false, in the error that
    // Load returns.
    bool loads;            // the scene still loads (a sound's trouble is logged instead)
    const char* expected;  // a fragment of the error (or of the logged line)
    // Reading must follow file modes (the case relies on a folder nobody may read).
    bool modesBind = false;
};

// GoogleTest calls this to print a parameter. Without it a failure would show the struct as raw
// bytes.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The size text is pasted in as attributes of the svg element, so it must be written as such, for
// example width="1" height="1".
std::string Svg(const char* size) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size +
           "><rect width=\"1\" height=\"1\"/></svg>";
}

// An objects list nesting `depth` objects, each the only child of the one before, around `innermost`.
std::string Nested(int depth, const std::string& innermost = R"({"name": "leaf"})") {
    // Built with two flat loops, so a depth of 10000 costs no recursion here. Each object adds two
    // levels of JSON, its own braces and its children array: a depth of 2 gives [{n, children:
    // [{n, children: [leaf]}]}].
    std::string objects;
    for (int i = 0; i < depth; ++i) objects += R"({"name": "n", "children": [)";
    objects += innermost;
    for (int i = 0; i < depth; ++i) objects += "]}";
    return "[" + objects + "]";
}

std::string Objects(const std::string& list) {
    return "{\"objects\": " + list + "}";
}

// Shared by the cases that spoil Art/pad.svg in different ways; the scene itself is sound.
const std::string kPad =
    Objects(R"([{"name": "Pad", "components": [{"type": "Image", "sprite": "Art/pad.svg"}]}])");

// Numbers such as 1e300 and 1e39 fit a double but not a float, whose largest value is about
// 3.4e38, so they parse as JSON and must be refused when a field is read. In the case nested
// across parts, 30 objects around an include of 40 pass the limit of 64 together, while each file
// alone stays under it and under 128 levels of JSON.
const HostileCase kCases[] = {
    {"SpriteLinkLoop",
     [](const fs::path& root) {
         fs::create_directories(root / "Art");
         // The target is relative to the link's own folder, so the link points at itself.
         fs::create_symlink("pad.svg", root / "Art/pad.svg");
     },
     kPad, false, "Scenes/Hostile.json: Pad Image.sprite: sprite \"Art/pad.svg\" cannot be reached"},
    {"ClipLinkLoopIsNotFatal",
     [](const fs::path& root) {
         fs::create_directories(root / "Audio");
         // Two links that point at each other; the first is made while its target does not exist
         // yet, which is allowed.
         fs::create_symlink("a.wav", root / "Audio/b.wav");
         fs::create_symlink("b.wav", root / "Audio/a.wav");
     },
     Objects(R"([{"name": "Kit", "components": [{"type": "Recorder", "clip": "Audio/a.wav"}]}])"), true,
     "Scenes/Hostile.json: Kit Recorder.clip: clip \"Audio/a.wav\" cannot be reached"},
    {"ClipInAnUnreadableFolderIsNotFatal",
     [](const fs::path& root) {
         WriteFile(root / "Audio/locked/a.wav", "RIFF");
         // The file is there, but a folder without any permission cannot be searched, so even
         // asking about the file fails. The mode is set last, as nothing could be written inside
         // afterwards.
         fs::permissions(root / "Audio/locked", fs::perms::none);
     },
     Objects(R"([{"name": "Kit", "components": [{"type": "Recorder", "clip": "Audio/locked/a.wav"}]}])"),
     true, "Scenes/Hostile.json: Kit Recorder.clip: clip \"Audio/locked/a.wav\" cannot be reached", true},
    {"SpriteInAnUnreadableFolder",
     [](const fs::path& root) {
         WriteFile(root / "Art/locked/pad.svg", Svg("width=\"1\" height=\"1\""));
         // The sprite itself is well formed; only the folder's mode stands in the way. Unlike the
         // clip, a sprite that cannot be reached fails the load.
         fs::permissions(root / "Art/locked", fs::perms::none);
     },
     Objects(R"([{"name": "Pad", "components": [{"type": "Image", "sprite": "Art/locked/pad.svg"}]}])"),
     false, "Pad Image.sprite: sprite \"Art/locked/pad.svg\" cannot be reached", true},
    {"SceneNestedTenThousandDeep", [](const fs::path&) {}, Objects(Nested(10000)), false,
     "Scenes/Hostile.json: nests deeper than 128 levels"},
    {"ObjectsNestedPastTheLimitAcrossParts",
     [](const fs::path& root) { WriteFile(root / "Scenes/Part.json", "{\"objects\": " + Nested(40) + "}"); },
     Objects(Nested(30, R"({"include": "Scenes/Part.json"})")), false, "objects nest deeper than 64"},
    {"SvgPaddedTo400Megabytes",
     [](const fs::path& root) {
         WriteFile(root / "Art/pad.svg", Svg("width=\"1\" height=\"1\""));
         // 400 shifted left by 20 is 419430400 bytes, the number the message must give. The limit
         // beside it, 33554432, is 32 MiB.
         fs::resize_file(root / "Art/pad.svg", 400u << 20);  // sparse: costs no disk
     },
     kPad, false, "sprite \"Art/pad.svg\" is 419430400 bytes, over the limit of 33554432"},
    {"SpriteLinkLeadingOutOfTheAssets",
     [](const fs::path& root) {
         // The target sits beside the asset root in a folder whose name begins with the root's own
         // name, so comparing paths as plain text prefixes would wrongly take it for an inside
         // file.
         WriteFile(root.parent_path() / (root.filename().string() + "-outside/pad.svg"),
                   Svg("width=\"1\" height=\"1\""));
         fs::create_directories(root / "Art");
         // The link is inside the assets and its target is a readable, valid picture, so the only
         // ground for refusal is where it leads.
         fs::create_symlink(root.parent_path() / (root.filename().string() + "-outside/pad.svg"),
                            root / "Art/pad.svg");
     },
     kPad, false, "Pad Image.sprite: sprite \"Art/pad.svg\" is a link that leads out of the asset folder"},
    {"AnimationLinkedToDevZero",
     [](const fs::path& root) {
         fs::create_directories(root / "Animations");
         // Reading this device never reaches an end, so the loader has to look at the kind of file
         // before it reads.
         fs::create_symlink("/dev/zero", root / "Animations/Zero.json");
     },
     Objects(
         R"([{"name": "Kit", "components": [{"type": "Animator", "controller": "Animations/Zero.json"}]}])"),
     false, "Kit Animator.controller: animation \"Animations/Zero.json\" is not a regular file"},
    {"IncludedPartIsAPipe",
     [](const fs::path& root) {
         fs::create_directories(root / "Scenes");
         // Opening a pipe to read blocks until someone opens it to write, and nobody does here.
         // Mode 0600 lets the owner read it, so the refusal must come from the kind of file.
         ASSERT_EQ(mkfifo((root / "Scenes/Part.json").c_str(), 0600), 0);
     },
     Objects(R"([{"include": "Scenes/Part.json"}])"), false, "Scenes/Part.json: is not a regular file",
     false},
    {"IncludedPartNestedTenThousandDeep",
     [](const fs::path& root) {
         // The scene is shallow and the depth is in the part, so the error must name the part and
         // not the scene that includes it.
         WriteFile(root / "Scenes/Part.json", "{\"objects\": " + Nested(10000) + "}");
     },
     Objects(R"([{"include": "Scenes/Part.json"}])"), false,
     "Scenes/Part.json: nests deeper than 128 levels"},
    {"ReferenceBeyondTheFloatRange", [](const fs::path&) {},
     R"({"reference": [1e300, 1e300], "objects": []})", false,
     "Scenes/Hostile.json: top level: \"reference\" must be [width, height] above 0"},
    {"FloatFieldBeyondTheFloatRange", [](const fs::path&) {},
     Objects(R"([{"name": "Pad", "components": [{"type": "Image", "color": [1e300, 0, 0, 1]}]}])"), false,
     "Scenes/Hostile.json: Pad Image.color: must be a colour"},
    {"AnimationKeyBeyondTheFloatRange", [](const fs::path&) {},
     Objects(
         R"([{"name": "Kit", "components": [{"type": "Animator",
              "controller": {"states": {"In": {"alpha": [[0, 1e39]]}}}}]}])"),
     false, "Kit Animator.controller: state \"In\" alpha key values must be finite numbers or null"},
};

class HostileAssetTest : public enginetest::AssetFolder, public ::testing::WithParamInterface<HostileCase> {
protected:
    // Undoes what a case leaves behind, in an order that matters: modes first, then the folder
    // beside the root, then the base class.
    void TearDown() override {
        // Folders the case locked are opened again, so that the next run can remove them.
        std::error_code ignored;
        // Most cases have no such folders, so errors are ignored here.
        for (const char* locked : {"Audio/locked", "Art/locked"})
            fs::permissions(root / locked, fs::perms::owner_all, ignored);
        fs::remove_all(root.parent_path() / (root.filename().string() + "-outside"), ignored);
        AssetFolder::TearDown();
    }
};

TEST_P(HostileAssetTest, EndsInAClearErrorNamingTheFile) {
    const HostileCase& c = GetParam();
    // This folder lies outside the asset root, and a run cut short before TearDown may have left
    // it behind.
    fs::remove_all(root.parent_path() / (root.filename().string() + "-outside"));
    // Runs before the modes are made to bind below, and before the scene is written, so a case may
    // create the Scenes folder itself.
    c.make(root);
    Write("Scenes/Hostile.json", c.scene);

    // Lives to the end of the test body, so it covers the load, and is gone by the time TearDown
    // opens the locked folders.
    testsupport::ScopedFileModesBind modes(testsupport::ScopedFileModesBind::Bind::ReadsToo);
    if (c.modesBind) {
        // If modes did not bind for reads, as is usual for root, the locked folder would open and
        // the case would test nothing.
        ASSERT_TRUE(modes.Works());
    }
    // Must exist before the load, whose log lines it collects.
    engine::LogCapture log;
    engine::Scene loaded;
    auto result = loaded.Load("Scenes/Hostile.json");
    if (c.loads) {
        ASSERT_TRUE(result) << result.ErrorText();
        // The trouble with the sound is still reported at error level, though the load succeeded.
        EXPECT_TRUE(log.Contains(c.expected, engine::LogLevel::Error));
    } else {
        ASSERT_FALSE(result);
        EXPECT_NE(result.ErrorText().find(c.expected), std::string::npos) << result.ErrorText();
        // A failed load leaves no half-built objects in the scene.
        EXPECT_EQ(loaded.Root().ChildCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileAssetTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
