// The rule for which renderer a window draws with.
#include "platform/backend/sdl/RendererChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

// Settles from a few facts whether a window draws with an accelerated or a software renderer, and
// words the reason. GpuDevicePresent looks for device nodes, and a definite no decides the matter
// in ChooseRendererBeforeProbe. ChooseRenderer repeats that test first, then judges the renderer's
// name and the driver's string. Driver strings are lowered before the search, so the names in
// IsSoftwareRasterizer's table must be lower case.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

bool IsSoftwareRasterizer(std::string_view glRenderer) {
    // Mesa's CPU drivers, the reference and fallback rasterisers of other systems, and the generic
    // drivers a virtual machine or remote session shows when it passes no GPU through.
    static constexpr std::array<std::string_view, 8> names = {"llvmpipe",
                                                              "softpipe",
                                                              "swrast",
                                                              "software rasterizer",
                                                              "swiftshader",
                                                              "gdi generic",
                                                              "microsoft basic render",
                                                              "lavapipe"};
    const std::string text = Lower(glRenderer);
    // Found anywhere in the text, so "llvmpipe (LLVM 15.0.6, 256 bits)" matches. An empty string
    // matches nothing, so an unknown driver does not rule out acceleration.
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return text.find(name) != std::string::npos; });
}

std::optional<RendererChoice> ChooseRendererBeforeProbe(const RendererFacts& facts) {
    // True only when the optional holds false; an empty one, meaning not known, leaves the choice
    // open.
    if (facts.gpuDevicePresent == false)
        return RendererChoice{RendererKind::Software, "the system shows no GPU"};
    return std::nullopt;
}

RendererChoice ChooseRenderer(const RendererFacts& facts) {
    if (auto early = ChooseRendererBeforeProbe(facts)) return *early;
    if (facts.acceleratedName.empty()) return {RendererKind::Software, "no accelerated renderer"};
    if (Lower(facts.acceleratedName) == "software")
        return {RendererKind::Software, "the only renderer is SDL's software renderer"};
    if (IsSoftwareRasterizer(facts.glRenderer))
        return {RendererKind::Software,
                "the OpenGL driver \"" + facts.glRenderer + "\" rasterises on the CPU"};
    std::string reason = facts.acceleratedName;
    if (!facts.glRenderer.empty()) reason += " on \"" + facts.glRenderer + "\"";
    return {RendererKind::Accelerated, reason};
}

std::optional<bool> GpuDevicePresent(const std::string& driDir) {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code error;
    std::filesystem::directory_iterator it(driDir, error);
    if (error) {
        // A missing folder counts as no GPU; another failure, such as denied permission, tells
        // nothing either way.
        if (error == std::errc::no_such_file_or_directory) return false;
        return std::nullopt;
    }
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // `rfind` from position 0 tests the prefix only: "card0" and "renderD128" count, "by-path"
        // does not.
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    (void)driDir;
    return std::nullopt;
#endif
}

}  // namespace engine
