// Fixture folders, captures and pixel probes for the backend tests.
#include "tests/render/RenderTestSupport.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/base/Paths.h"
#include "tests/support/ScratchFolder.h"

namespace rendertest {
namespace {

std::filesystem::path TestTmp() {
    return testsupport::ScratchRoot("render");
}

// An empty variable counts as unset. Without it the answer is the asset root in force at the time
// of the call, which matters once a ScratchAssets has changed that root.
std::filesystem::path ShippedAssets() {
    if (const char* env = std::getenv("PULVANO_ASSET_DIR"); env && *env) return env;
    return engine::AssetRoot();
}

}  // namespace

std::filesystem::path ShippedAssetsRoot() {
    return ShippedAssets();
}

// A file that cannot be opened gives an empty string, not a test failure.
std::string ReadShipped(std::string_view relative) {
    std::ifstream in(ShippedAssets() / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each call makes a new, empty folder, even for a name used before: "capture" in process 4242
// becomes capture-4242-0, then takes the next counter value. The process id keeps test programs
// running side by side apart.
std::filesystem::path ScratchFolder(std::string_view name) {
    static std::atomic<int> counter{0};
    auto folder =
        TestTmp() / (std::string(name) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder left by an earlier run may have this very name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

ScratchAssets::ScratchAssets(std::string_view name)
    : root(ScratchFolder(name)), previousRoot(engine::AssetRoot()) {
    std::filesystem::create_directories(root / "Fonts");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        std::filesystem::copy_file(ShippedAssets() / "Fonts" / font, root / "Fonts" / font);
    // Switched last: ShippedAssets may fall back on the current asset root, so the fonts have to
    // be copied before that root becomes this folder.
    engine::SetAssetRoot(root);
}

// Puts back the root found at construction but leaves the folder on disk. Objects whose lives
// overlap must end in reverse order, or an older root comes back too late.
ScratchAssets::~ScratchAssets() {
    engine::SetAssetRoot(previousRoot);
}

// Makes missing parent folders and replaces a file that already exists, which lets a test change a
// picture under the same path. The stream closes on return, so the bytes are there for the next
// reader.
void ScratchAssets::Write(std::string_view relative, std::string_view bytes) const {
    auto file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchAssets::WritePng(std::string_view relative, int w, int h,
                             const std::vector<std::uint32_t>& rgba) const {
    auto file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    engine::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    // ASSERT only leaves this helper; the calling test carries on.
    ASSERT_TRUE(surface) << SDL_GetError();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // `rgba` must hold at least w * h values, as the index is not checked.
            std::uint32_t c = rgba[static_cast<std::size_t>(y * w + x)];
            auto* p = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
            // Shifting takes red from the top byte whatever the machine's byte order, and RGBA32
            // stores the channels in memory as r, g, b, a: 0xFF8000C0 becomes 255, 128, 0, 192.
            p[0] = static_cast<Uint8>(c >> 24);
            p[1] = static_cast<Uint8>(c >> 16);
            p[2] = static_cast<Uint8>(c >> 8);
            p[3] = static_cast<Uint8>(c);
        }
    ASSERT_EQ(IMG_SavePNG(surface.get(), file.string().c_str()), 0) << IMG_GetError();
}

// A new folder for each capture means that an older PNG of the same name cannot be read by
// mistake. ASSERT needs a void function, so failures are recorded with ADD_FAILURE and null is
// returned for the caller to check.
engine::SurfacePtr CaptureFrame(engine::Backend& backend, std::string_view name) {
    auto file = ScratchFolder("capture") / (std::string(name) + ".png");
    if (!backend.CaptureFrame(file)) {
        ADD_FAILURE() << "CaptureFrame failed for " << file;
        return nullptr;
    }
    engine::SurfacePtr loaded(IMG_Load(file.string().c_str()));
    if (!loaded) {
        ADD_FAILURE() << "the capture cannot be read back: " << IMG_GetError();
        return nullptr;
    }
    // IMG_Load picks a format to suit the file, while PixelAt reads four bytes in r, g, b, a
    // order.
    return engine::SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

Rgba PixelAt(const SDL_Surface* s, int x, int y) {
    // A probe outside the surface gives -1 in each channel, which is 256 away from an alpha of 255
    // and so does not pass as an opaque colour.
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {-1, -1, -1, -1};
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The area is cut to the surface first, so it may reach past the edges. A channel must differ by
// more than 24 to count as ink, and `right` still at -1 means that no pixel did.
std::optional<SDL_Rect> InkBounds(const SDL_Surface* s, Rgba background, SDL_Rect area) {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = std::max(0, area.y); y < std::min(s->h, area.y + area.h); ++y)
        for (int x = std::max(0, area.x); x < std::min(s->w, area.x + area.w); ++x)
            if (!Near(PixelAt(s, x, y), background, 24)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    // Both edges are inclusive, hence the + 1: ink in columns 10 to 12 is 3 wide.
    return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

std::optional<SDL_Rect> InkBounds(const SDL_Surface* s, Rgba background) {
    return InkBounds(s, background, SDL_Rect{0, 0, s->w, s->h});
}

bool Near(Rgba a, Rgba e, int tolerance) {
    return std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance &&
           std::abs(a.b - e.b) <= tolerance && std::abs(a.a - e.a) <= tolerance;
}

std::string ToString(Rgba c) {
    std::ostringstream out;
    out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    return out.str();
}

// This and the two builders below set only what they are given; clipping and wrapping keep the
// DrawCommand defaults until a test changes them.
engine::DrawCommand Fill(engine::RectF rect, engine::Color color) {
    engine::DrawCommand c;
    c.kind = engine::DrawCommand::Kind::Fill;
    c.rect = rect;
    c.color = color;
    return c;
}

engine::DrawCommand Sprite(engine::RectF rect, std::string_view path, engine::Color tint) {
    engine::DrawCommand c;
    c.kind = engine::DrawCommand::Kind::Sprite;
    c.rect = rect;
    c.sprite = path;
    c.color = tint;
    return c;
}

engine::DrawCommand Text(engine::RectF rect, std::string_view text, float size, engine::TextAlign align,
                         engine::Color color, std::string_view font) {
    engine::DrawCommand c;
    c.kind = engine::DrawCommand::Kind::Text;
    c.rect = rect;
    c.text = text;
    c.fontSize = size;
    c.align = align;
    c.color = color;
    c.font = font;
    return c;
}

}  // namespace rendertest
