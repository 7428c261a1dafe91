// The rule for the window's renderer: SDL's software renderer wherever the GPU path would itself be
// drawn on the CPU, the accelerated renderer on a real GPU.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/backend/sdl/RendererChoice.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using engine::RendererFacts;
using engine::RendererKind;

// `gpu` has three states: a device was found, none was found, or nothing is known (nullopt). An
// empty `acceleratedName` stands for no accelerated renderer, and an empty `glRenderer` for no GL
// name to go by.
struct Case {
    const char* what;
    std::optional<bool> gpu;
    const char* acceleratedName;
    const char* glRenderer;
    RendererKind expected;
};

TEST(RendererChoice, SoftwareGlAndGpulessMachinesDrawWithSdlsSoftwareRenderer) {
    // The rows set the facts against each other. llvmpipe is software although a GPU is present,
    // and a machine without a device is software although GL names a Radeon. "LLVM" appears in
    // both the llvmpipe and the navi23 names, so that word alone must not decide.
    const Case cases[] = {
        {"Mesa llvmpipe under a virtual X server", true, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)",
         RendererKind::Software},
        {"Mesa softpipe", true, "opengl", "softpipe", RendererKind::Software},
        {"the classic swrast driver", std::nullopt, "opengles2", "Mesa DRI swrast", RendererKind::Software},
        {"a remote desktop's generic driver", std::nullopt, "opengl", "GDI Generic", RendererKind::Software},
        {"a virtual machine's fallback", std::nullopt, "direct3d11", "Microsoft Basic Render Driver",
         RendererKind::Software},
        {"Android's CPU rasteriser", std::nullopt, "opengles2", "Google SwiftShader", RendererKind::Software},
        {"Linux without any GPU device, whatever GL says", false, "opengl", "AMD Radeon RX 6600",
         RendererKind::Software},
        {"no accelerated renderer at all", true, "", "", RendererKind::Software},
        {"SDL fell back to its software renderer", true, "software", "", RendererKind::Software},
        {"an Intel GPU", true, "opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
         RendererKind::Accelerated},
        {"an AMD GPU through GLES", true, "opengles2", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6)",
         RendererKind::Accelerated},
        {"a Windows GPU without GL", std::nullopt, "direct3d11", "", RendererKind::Accelerated},
        {"a Mac", std::nullopt, "metal", "", RendererKind::Accelerated},
    };
    for (const Case& c : cases) {
        RendererFacts facts;
        facts.gpuDevicePresent = c.gpu;
        facts.acceleratedName = c.acceleratedName;
        facts.glRenderer = c.glRenderer;
        const auto choice = engine::ChooseRenderer(facts);
        // The reason is printed with the row's label, so a failure shows which fact decided the
        // choice.
        EXPECT_EQ(choice.kind, c.expected) << c.what << ": " << choice.reason;
        EXPECT_FALSE(choice.reason.empty()) << c.what;
    }
}

// The early choice gives an answer only when the device is known to be absent; an empty result
// means that the accelerated renderer has to be tried first.
TEST(RendererChoice, AMachineWithoutAGpuIsKnownBeforeAnyGlIsLoaded) {
    RendererFacts none;
    none.gpuDevicePresent = false;
    const auto early = engine::ChooseRendererBeforeProbe(none);
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(early);
    EXPECT_EQ(early->kind, RendererKind::Software);
    // With a GPU, or where nothing is known, only the accelerated renderer itself can tell.
    RendererFacts gpu;
    gpu.gpuDevicePresent = true;
    EXPECT_FALSE(engine::ChooseRendererBeforeProbe(gpu));
    EXPECT_FALSE(engine::ChooseRendererBeforeProbe(RendererFacts{}));
}

TEST(RendererChoice, GpuDeviceNodesAreFoundByName) {
#if defined(__linux__) && !defined(__ANDROID__)
    // The scratch folder takes the place of the system's device folder, so the result does not
    // depend on the machine running the test.
    rendertest::ScratchAssets scratch("renderer choice dri");
    const std::filesystem::path dri = scratch.Root() / "dri";
    EXPECT_EQ(engine::GpuDevicePresent(dri.string()), false) << "an absent folder: no GPU";
    // Creates `dri` with one subfolder in it, which must not be taken for a device.
    std::filesystem::create_directories(dri / "by-path");
    EXPECT_EQ(engine::GpuDevicePresent(dri.string()), false) << "an empty folder: no GPU";
    // An ordinary empty file is enough, since only the name is meant to count. The temporary
    // stream closes at the end of the statement, so the file exists before the check.
    std::ofstream(dri / "renderD128") << "";
    EXPECT_EQ(engine::GpuDevicePresent(dri.string()), true);
    // Removed so that `card0` has to be recognised by itself.
    std::filesystem::remove(dri / "renderD128");
    std::ofstream(dri / "card0") << "";
    EXPECT_EQ(engine::GpuDevicePresent(dri.string()), true);
#else
    GTEST_SKIP() << "GPU device nodes are looked for on Linux only";
#endif
}

}  // namespace
