// Where an asset file really lies: a file named plainly inside the asset folder is read, and so is one
// reached through a link that stays inside it; a link anywhere on the way that leads out of the folder
// (the file itself or a folder above it), or a path that climbs out, is refused, however the asset
// folder itself is reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/AssetFile.h"
#include "platform/base/Paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    const char* file;  // below the asset folder
    bool readable;
};

class AssetPlaceTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("PULVANO_TEST_TMP");
        base = fs::path(tmp && *tmp ? tmp : fs::temp_directory_path().string()) / "asset place test";
        fs::remove_all(base);
        const fs::path real = base / "real assets";
        const fs::path outside = base / "outside";
        fs::create_directories(real / "Art" / "Deep");
        fs::create_directories(outside);
        Write(real / "Art" / "plain.svg");
        Write(real / "Art" / "Deep" / "deep.svg");
        Write(outside / "secret.svg");
        fs::create_symlink(real / "Art" / "plain.svg", real / "Art" / "inner.svg");
        fs::create_directory_symlink(real / "Art" / "Deep", real / "Art" / "Alias");
        fs::create_symlink(outside / "secret.svg", real / "Art" / "leak.svg");
        fs::create_directory_symlink(outside, real / "Art" / "Away");
        // The asset folder itself is reached through a link, as an installed one may be.
        fs::create_directory_symlink(real, base / "assets");
        previous = AssetRoot();
        SetAssetRoot(base / "assets");
    }
    void TearDown() override {
        SetAssetRoot(previous);
        fs::remove_all(base);
    }
    static void Write(const fs::path& file) { std::ofstream(file) << "<svg/>"; }

    fs::path base, previous;
};

TEST_P(AssetPlaceTest, IsReadOnlyInsideTheAssetFolder) {
    const Case& c = GetParam();
    const std::string problem = AssetFileProblem(AssetRoot() / c.file, AssetLimits::imageBytes);
    if (c.readable) {
        EXPECT_EQ(problem, "") << c.file;
        EXPECT_TRUE(ReadAssetFile(AssetRoot() / c.file, AssetLimits::imageBytes)) << c.file;
    } else {
        EXPECT_NE(problem, "") << c.file;
        EXPECT_FALSE(ReadAssetFile(AssetRoot() / c.file, AssetLimits::imageBytes)) << c.file;
    }
    // Asked twice, the same answer: nothing about the folder is remembered wrongly.
    EXPECT_EQ(AssetFileProblem(AssetRoot() / c.file, AssetLimits::imageBytes), problem);
}

const Case kCases[] = {
    {"Plain", "Art/plain.svg", true},
    {"InAFolder", "Art/Deep/deep.svg", true},
    {"ThroughALinkInside", "Art/inner.svg", true},
    {"ThroughAFolderLinkInside", "Art/Alias/deep.svg", true},
    {"ALinkOut", "Art/leak.svg", false},
    {"AFolderLinkOut", "Art/Away/secret.svg", false},
    {"ClimbingOut", "Art/../../outside/secret.svg", false},
    {"Missing", "Art/none.svg", false},
};

INSTANTIATE_TEST_SUITE_P(Files, AssetPlaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
