// Helpers for the backend tests: a scratch asset folder with small real fixtures, frames captured to
// PNG and read back, and pixel probes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/sdl/SdlHandles.h"
#include "platform/render/DrawList.h"
#include "platform/runtime/Backend.h"

namespace rendertest {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// A fresh folder under PULVANO_TEST_TMP that is the asset root while this object lives. It holds the
// shipped fonts (copied) and whatever fixtures a test writes.
class ScratchAssets {
public:
    explicit ScratchAssets(std::string_view name);
    ~ScratchAssets();
    ScratchAssets(const ScratchAssets&) = delete;
    ScratchAssets& operator=(const ScratchAssets&) = delete;

    const std::filesystem::path& Root() const { return root; }
    void Write(std::string_view relative, std::string_view bytes) const;
    // Writes a PNG of w x h pixels given row by row as 0xRRGGBBAA.
    void WritePng(std::string_view relative, int w, int h, const std::vector<std::uint32_t>& rgba) const;

private:
    std::filesystem::path root;
    std::filesystem::path previousRoot;
};

// The shipped asset folder, and one of its files as bytes.
std::filesystem::path ShippedAssetsRoot();
std::string ReadShipped(std::string_view relative);

// The folder for files a test writes that are not assets.
std::filesystem::path ScratchFolder(std::string_view name);

// Captures the last frame to a PNG in the scratch folder and reads it back as RGBA32.
engine::SurfacePtr CaptureFrame(engine::Backend& backend, std::string_view name);

Rgba PixelAt(const SDL_Surface* surface, int x, int y);

// The smallest rectangle holding every pixel (inside `area`) that differs from `background` by more than
// a little; nothing when there is none.
std::optional<SDL_Rect> InkBounds(const SDL_Surface* surface, Rgba background, SDL_Rect area);
std::optional<SDL_Rect> InkBounds(const SDL_Surface* surface, Rgba background);

// True when each channel is within `tolerance` of the expected value.
bool Near(Rgba actual, Rgba expected, int tolerance = 3);
std::string ToString(Rgba c);

engine::DrawCommand Fill(engine::RectF rect, engine::Color color);
engine::DrawCommand Sprite(engine::RectF rect, std::string_view path,
                           engine::Color tint = engine::Color::White());
engine::DrawCommand Text(engine::RectF rect, std::string_view text, float size,
                         engine::TextAlign align = engine::TextAlign::Center,
                         engine::Color color = engine::Color::White(),
                         std::string_view font = "Fonts/DejaVuSans.ttf");

}  // namespace rendertest
