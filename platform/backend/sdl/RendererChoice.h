// Which of SDL's renderers a window draws with. An accelerated renderer is only worth it on a real GPU:
// where the system's OpenGL is itself a software rasteriser (virtual machines, remote desktops, boxes
// without a GPU driver), SDL's own software renderer draws the same frames at a fraction of the CPU and
// without the rasteriser's threads, compiler and second copy of every texture.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RendererKind { Accelerated, Software };

// What is known about the machine when a window opens.
struct RendererFacts {
    // Linux: whether any GPU device node exists (/dev/dri/card* or renderD*). Empty elsewhere, or when
    // it could not be looked at.
    std::optional<bool> gpuDevicePresent;
    // The renderer SDL made when asked for an accelerated one ("opengl", "opengles2", "direct3d11",
    // "metal", "software", ...); empty when none was made (yet).
    std::string acceleratedName;
    // For an OpenGL-backed renderer: the driver's GL_RENDERER string, such as "llvmpipe (LLVM 15.0.6,
    // 256 bits)"; empty when unknown.
    std::string glRenderer;
};

struct RendererChoice {
    RendererKind kind = RendererKind::Accelerated;
    std::string reason;  // for the log: why this one
};

// Whether the text names a rasteriser that runs on the CPU.
bool IsSoftwareRasterizer(std::string_view glRenderer);

// Before any accelerated renderer is made: Software when the machine shows no GPU at all (trying one
// would load the software GL stack for nothing); empty when only an accelerated renderer can tell.
std::optional<RendererChoice> ChooseRendererBeforeProbe(const RendererFacts& facts);

// Once an accelerated renderer has been made (or refused): whether to keep it.
RendererChoice ChooseRenderer(const RendererFacts& facts);

// Linux: whether a GPU device node exists under `driDir` (normally /dev/dri); empty when the folder
// cannot be read for another reason than being absent, and on other systems.
std::optional<bool> GpuDevicePresent(const std::string& driDir = "/dev/dri");

}  // namespace engine
