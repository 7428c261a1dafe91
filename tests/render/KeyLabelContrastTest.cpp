// Every pad's key label reads on its pad: on a drawn frame of each kit, the pixels just around the
// label's glyphs (what the eye sees behind them) have a contrast of at least 4.5:1 with the text colour,
// the black bass drums as much as the pale cymbals. The glyphs are found as the pixels that change when
// the labels are shown and that have the text's colour.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/SceneObject.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/TextLabel.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::PixelAt;
using rendertest::Rgba;

// The relative luminance of an sRGB colour (channels 0..1), as contrast ratios are defined on it.
double Luminance(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Measured {
    int glyphPixels = 0;
    double lowest = 0;      // the least contrast of any pixel around the glyphs
    double percentile = 0;  // the contrast that all but the lowest 1% of them reach
};

// `shown` and `hidden` are the same frame with and without the label; `area` is the label's rectangle.
Measured MeasureLabel(const SDL_Surface* shown, const SDL_Surface* hidden, SDL_Rect area,
                      engine::Color text) {
    const Rgba ink{static_cast<int>(std::lround(text.r * 255)), static_cast<int>(std::lround(text.g * 255)),
                   static_cast<int>(std::lround(text.b * 255)), 255};
    const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
    const int x1 = std::min(shown->w, area.x + area.w), y1 = std::min(shown->h, area.y + area.h);
    const int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
    std::vector<char> glyph(static_cast<size_t>(w) * h, 0);
    Measured m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba a = PixelAt(shown, x0 + x, y0 + y), b = PixelAt(hidden, x0 + x, y0 + y);
            const bool changed = !rendertest::Near(a, b, 8);
            if (changed && rendertest::Near(a, ink, 48)) {
                glyph[static_cast<size_t>(y) * w + x] = 1;
                ++m.glyphPixels;
            }
        }
    // Around the glyphs: two or three pixels from the nearest glyph pixel, past the anti-aliased edge.
    auto nearest = [&](int x, int y) {
        int best = 99;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || !glyph[static_cast<size_t>(ny) * w + nx])
                    continue;
                best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
            }
        return best;
    };
    const double inkLuminance = Luminance(text.r, text.g, text.b);
    std::vector<double> ratios;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (glyph[static_cast<size_t>(y) * w + x]) continue;
            const int d = nearest(x, y);
            if (d < 2 || d > 3) continue;
            const Rgba p = PixelAt(shown, x0 + x, y0 + y);
            ratios.push_back(Contrast(inkLuminance, Luminance(p.r / 255.0, p.g / 255.0, p.b / 255.0)));
        }
    if (ratios.empty()) return m;
    std::sort(ratios.begin(), ratios.end());
    m.lowest = ratios.front();
    m.percentile = ratios[ratios.size() / 100];
    return m;
}

struct Kit {
    const char* stored;  // the "drumset" setting that shows it
    const char* path;
};

class KeyLabelContrast : public ::testing::TestWithParam<Kit> {};

TEST_P(KeyLabelContrast, EveryKeyLabelReadsOnItsPad) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = {1280, 720};
    options.settingsPath =
        rendertest::ScratchFolder(std::string("key-labels-") + GetParam().stored) / "settings.db";
    std::filesystem::remove(options.settingsPath);
    {
        auto store = engine::SettingsStore::Open(options.settingsPath);
        ASSERT_TRUE(store && store->SetInt("ShowearphonesMSG", 0) &&
                    store->SetString("drumset", GetParam().stored) && store->Save());
    }
    auto owned = engine::HeadlessBackend::Create(options.screen);
    ASSERT_TRUE(owned);
    engine::HeadlessBackend* backend = owned.get();
    auto app = std::make_unique<engine::Engine>(options, std::move(owned));
    ASSERT_TRUE(app->Start());
    auto drawn = [&] {
        for (int i = 0; i < 3; ++i) app->Step();
        backend->WaitForPreparedSprites();
        app->Step();
        backend->WaitForFrame();
    };
    drawn();
    auto hidden = rendertest::CaptureFrame(*backend, std::string("keys-hidden-") + GetParam().stored);
    ASSERT_TRUE(hidden);

    // Every pad's label shown, as a key held for a second shows them.
    engine::SceneObject* kit = app->GetScene().FindPath(GetParam().path);
    ASSERT_TRUE(kit);
    std::vector<engine::SceneObject*> labels;
    for (int i = 0; i < kit->ChildCount(); ++i)
        if (engine::SceneObject* label = kit->Child(i)->FindChild("key")) labels.push_back(label);
    ASSERT_GE(labels.size(), 11u);
    for (engine::SceneObject* label : labels) label->SetActive(true);
    drawn();
    auto shown = rendertest::CaptureFrame(*backend, std::string("keys-shown-") + GetParam().stored);
    ASSERT_TRUE(shown);

    for (engine::SceneObject* label : labels) {
        const auto* text = label->GetComponent<engine::TextLabel>();
        ASSERT_TRUE(text);
        const engine::RectF& r = label->ScreenRect();
        const SDL_Rect area{static_cast<int>(r.x), static_cast<int>(r.y),
                            static_cast<int>(std::ceil(r.w)) + 1, static_cast<int>(std::ceil(r.h)) + 1};
        const Measured m = MeasureLabel(shown.get(), hidden.get(), area, text->color);
        std::printf("%s \"%s\": %d glyph pixels, contrast %.2f:1 (lowest %.2f:1)\n",
                    label->Parent()->Path().c_str(), text->text.c_str(), m.glyphPixels, m.percentile,
                    m.lowest);
        EXPECT_GE(m.glyphPixels, 40) << label->Path() << ": the label is drawn";
        EXPECT_GE(m.percentile, 4.5) << label->Path() << " \"" << text->text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Kits, KeyLabelContrast,
                         ::testing::Values(Kit{"ROCK", "Main/Rockset"}, Kit{"JAZZ", "Main/Jazzset"},
                                           Kit{"METAL", "Main/Metalset"}),
                         [](const auto& info) { return std::string(info.param.stored); });

}  // namespace
