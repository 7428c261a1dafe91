// The headless backend with a sound output of the caller's choosing (a simulated device, a JACK client),
// for tests and benchmarks that run the real frame loop with their own device under it.
#pragma once

#include <memory>
#include <utility>

#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/Backend.h"

namespace testsupport {

class HeadlessWithAudioOutput final : public engine::Backend {
public:
    HeadlessWithAudioOutput(engine::Size screen, engine::AudioDeviceOpener output)
        : inner(engine::CreateHeadlessBackend(screen)), output(std::move(output)) {}
    engine::Size ScreenSize() const override { return inner->ScreenSize(); }
    void Present(const engine::DrawList& list) override { inner->Present(list); }
    bool CaptureFrame(const std::filesystem::path& png) override { return inner->CaptureFrame(png); }
    bool WaitEvent(std::chrono::steady_clock::time_point deadline, engine::InputEvent& event) override {
        return inner->WaitEvent(deadline, event);
    }
    void PostEvent(const engine::InputEvent& event) override { inner->PostEvent(event); }
    bool OpenUrl(std::string_view url) override { return inner->OpenUrl(url); }
    bool OpenFolder(const std::filesystem::path& folder) override { return inner->OpenFolder(folder); }
    engine::Vec2 MeasureText(std::string_view text, std::string_view font, float size, float wrap) override {
        return inner->MeasureText(text, font, size, wrap);
    }
    engine::AudioDeviceOpener AudioOutput() const override { return output; }

private:
    std::unique_ptr<engine::Backend> inner;
    engine::AudioDeviceOpener output;
};

}  // namespace testsupport
