// The size an SVG's root element declares, checked against what SDL_image's rasteriser makes of the file
// at its own scale (the way the sprite cache learnt it before), for every piece of kit art and for root
// elements written in the ways SVG allows; and the bands cut from it.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SvgDocument.h"
#include "platform/base/Paths.h"

namespace {

namespace fs = std::filesystem;

// An empty PULVANO_ASSET_DIR counts as unset. Taken as a path it would make "Art" relative to the
// working directory.
fs::path ShippedAssets() {
    if (const char* env = std::getenv("PULVANO_ASSET_DIR"); env && *env) return env;
    return engine::AssetRoot();
}

// Reads in binary mode, so no line ending is translated and the parser and the rasteriser get the
// bytes on disk. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the sprite cache used to rasterise to learn a picture's shape.
engine::Size NaturalRaster(const std::string& svg) {
    // SDL reads straight from this memory and makes no copy, so the string has to outlive the
    // handle.
    engine::RWopsPtr rw(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())));
    // Zero for both width and height asks for the picture at its own scale.
    engine::SurfacePtr natural(IMG_LoadSizedSVG_RW(rw.get(), 0, 0));
    // FromTag also returns an empty size when it has nothing, so two failures would compare equal.
    // The tests therefore assert that a size is declared before they compare.
    if (!natural) return {};
    return {natural->w, natural->h};
}

engine::Size FromTag(const engine::SvgDocument& document) {
    auto declared = document.DeclaredSize();
    if (!declared) return {};
    return {static_cast<int>(std::ceil(declared->x)), static_cast<int>(std::ceil(declared->y))};
}

// Walks the subfolders too. The iterator throws when the Art folder does not exist.
std::vector<fs::path> KitArt() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ShippedAssets() / "Art"))
        if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes failures come in the same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SvgDocument, SizeFromTheRootMatchesTheRasteriserForEveryKitPicture) {
    auto files = KitArt();
    // With an empty or nearly empty folder the loop below would check little or nothing and still
    // pass.
    ASSERT_GT(files.size(), 80u) << "the kit art is missing from " << ShippedAssets();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string svg = ReadFile(file);
        engine::SvgDocument document(svg);
        // A failed assert leaves the whole test, so the pictures after this one go unchecked; the
        // size comparisons below let the loop go on.
        ASSERT_TRUE(document.DeclaredSize()) << "every kit picture declares its size";
        engine::Size natural = NaturalRaster(svg);
        engine::Size tag = FromTag(document);
        EXPECT_EQ(tag.w, natural.w);
        EXPECT_EQ(tag.h, natural.h);
    }
}

TEST(SvgDocument, SizeFromTheRootMatchesTheRasteriserForEachWayOfWritingIt) {
    struct Case {
        const char* name;
        const char* root;
    };
    // No expected size is written here, because the rasteriser supplies it. For instance, the
    // viewBox of 200.5 by 100.2 must give 201 by 101, and '10,20,320,240' must give 320 by 240,
    // since its first two numbers are the origin.
    const Case cases[] = {
        {"plain numbers", "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='150'>"},
        {"pixels", "<svg xmlns='http://www.w3.org/2000/svg' width='300px' height='150px'>"},
        {"fractions round up", "<svg xmlns='http://www.w3.org/2000/svg' width='100.3' height='20.7'>"},
        {"inches and points", "<svg xmlns='http://www.w3.org/2000/svg' width='2in' height='36pt'>"},
        {"centimetres, millimetres, picas",
         "<svg width='2.54cm' height='50.8mm' xmlns='http://www.w3.org/2000/svg'>"},
        {"picas", "<svg xmlns='http://www.w3.org/2000/svg' width='6pc' height='12pc'>"},
        {"viewBox only", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200.5 100.2'>"},
        {"viewBox with commas", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='10,20,320,240'>"},
        {"width and viewBox", "<svg xmlns='http://www.w3.org/2000/svg' width='64' viewBox='0 0 200 100'>"},
        {"zero width takes the viewBox",
         "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='10' viewBox='0 0 30 40'>"},
        {"double quotes and spaces",
         "<svg  xmlns=\"http://www.w3.org/2000/svg\"\n   width = \"48\"  height=\"24\" >"},
        {"exponent and sign", "<svg xmlns='http://www.w3.org/2000/svg' width='1.2e2' height='+40'>"},
        {"prolog and comments first",
         "<?xml version='1.0'?>\n<!-- <svg width='1' height='1'> -->\n<!DOCTYPE svg>\n"
         "<svg xmlns='http://www.w3.org/2000/svg' width='90' height='45'>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The roots are left open and closed here. The shape is 5 by 5, smaller than any size in
        // the table, so a size taken from the drawing and not from the root would show as a
        // mismatch.
        std::string svg = std::string(c.root) + "<rect x='1' y='1' width='5' height='5' fill='red'/></svg>";
        engine::SvgDocument document(svg);
        ASSERT_TRUE(document.DeclaredSize());
        engine::Size natural = NaturalRaster(svg);
        engine::Size tag = FromTag(document);
        EXPECT_EQ(tag.w, natural.w);
        EXPECT_EQ(tag.h, natural.h);
    }
}

// Where the root does not settle the size, nothing is declared and the cache rasterises to learn it.
TEST(SvgDocument, DeclaresNothingWhereTheRootDoesNotTell) {
    // A lone width without a viewBox leaves the height open, and unreadable lengths are not
    // replaced by the viewBox beside them. In the last root the open quote runs on into the
    // rectangle added below, so the height reads "10<rect width=" and no closing bracket outside
    // quotes follows.
    const char* roots[] = {
        "<svg xmlns='http://www.w3.org/2000/svg'>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='50%' height='100'>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='10em' height='5em'>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='100'>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='wide' height='tall' viewBox='0 0 10 10'>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='-5' height='10'>",
        "<html><svg width='10' height='10'>",
        "<svg width='10' height='10",
    };
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        engine::SvgDocument document(std::string(root) + "<rect width='5' height='5'/></svg>");
        EXPECT_FALSE(document.DeclaredSize());
        // Without a declared size there is no scale from picture rows to viewBox rows, so banding
        // has to be refused as well.
        EXPECT_FALSE(document.CanBand());
    }
}

TEST(SvgDocument, BandsOnlyPicturesWhoseRootMapsByOneScale) {
    struct Case {
        const char* root;
        bool bands;
    };
    // 800 by 500 over 1600 by 1000 is a scale of 0.5 both ways. 800 by 800 gives 0.5 across but
    // 0.8 down, so a band's rows could not be found with one factor.
    const Case cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg' width='1600' height='1000' viewBox='0 0 1600 1000'>", true},
        {"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' version='1.1' "
         "width='800' height='500' viewBox='0 0 1600 1000'>",
         true},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='800' height='500'>", true},
        // Stretched or centred by preserveAspectRatio, or with attributes that would reach the shapes.
        {"<svg xmlns='http://www.w3.org/2000/svg' width='800' height='800' viewBox='0 0 1600 1000'>", false},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='800' height='500' viewBox='0 0 1600 1000' "
         "preserveAspectRatio='none'>",
         false},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='800' height='500' stroke-width='40'>", false},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='800' height='500' style='fill:red'>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        engine::SvgDocument document(std::string(c.root) + "<rect width='5' height='5'/></svg>");
        EXPECT_EQ(document.CanBand(), c.bands);
    }
}

// A band keeps every shape that reaches its rows, stroke and transform included, and leaves out the
// simple shapes that do not; anything it cannot place is kept.
TEST(SvgDocument, BandLeavesOutOnlyShapesWhollyOutsideIt) {
    // The band checked below covers viewBox rows 50 to 70. The circle's fill ends at row 45, so
    // only its stroke, 8 to each side, brings it in: 40 + 5 + 8 = 53.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='400' viewBox='0 0 100 200'>"
        "<defs><linearGradient id='g'><stop offset='0' stop-color='#fff'/></linearGradient></defs>"
        "<rect id='above' x='0' y='0' width='100' height='20'/>"
        "<circle id='stroked' cx='50' cy='40' r='5' stroke='black' stroke-width='16'/>"
        "<ellipse id='turned' cx='50' cy='70' rx='30' ry='2' transform='rotate(90 50 70)'/>"
        "<line id='below' x1='0' y1='150' x2='100' y2='160' stroke='black'/>"
        "<path id='path' d='M0 190 L100 190'/>"
        "<rect id='styled' x='0' y='180' width='10' height='10' style='stroke-width:900'/>"
        "<g><rect id='grouped' x='0' y='195' width='10' height='5'/></g>"
        "</svg>";
    engine::SvgDocument document(svg);
    ASSERT_TRUE(document.CanBand());
    // The styled rectangle is also directly under the root but is not counted, as its style may
    // widen it: a stroke of 900 would reach the band from row 180.
    EXPECT_EQ(document.PrunableShapes(), 4u) << "rect, circle, ellipse and line directly under the root";
    // Picture pixels are twice the viewBox units: the band [100, 140) is viewBox rows [50, 70).
    std::string band = document.Band(100, 40, 1);
    // Matches the id with both its quotes, so the whole name must agree. It relies on kept shapes
    // being copied with the single quotes of the source.
    auto has = [&](const char* id) { return band.find(std::string("id='") + id + "'") != std::string::npos; };
    EXPECT_FALSE(has("above"));
    EXPECT_TRUE(has("stroked")) << "its stroke reaches down to row 53 of the viewBox";
    EXPECT_TRUE(has("turned")) << "turned upright it spans the viewBox rows 40 to 100";
    EXPECT_FALSE(has("below"));
    // This path and the two shapes after it lie at row 180 or lower, far outside the band. They
    // stay because a path, a style or a group is not measured.
    EXPECT_TRUE(has("path"));
    EXPECT_TRUE(has("styled"));
    EXPECT_TRUE(has("grouped"));
    // Definitions stay whatever the band, since a kept shape may refer to them by id.
    EXPECT_NE(band.find("<linearGradient id='g'>"), std::string::npos);
    // Pixel row 100 / 2 = 50 and height 40 / 2 = 20, while the horizontal range is untouched. The
    // double quotes tell the rewritten root from the single-quoted source.
    EXPECT_NE(band.find("viewBox=\"0 50 100 20\""), std::string::npos) << band.substr(0, 200);
    // 200 / 100 and 40 / 20 are both 2, the scale of the whole picture, so the band is neither
    // stretched nor centred.
    EXPECT_NE(band.find("width=\"200\" height=\"40\""), std::string::npos) << band.substr(0, 200);
}

}  // namespace
