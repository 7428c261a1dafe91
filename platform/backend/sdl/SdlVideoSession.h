// SDL's video and event subsystems, started with the hints the app relies on and stopped when the last
// window backend goes. SDL counts starts and stops per subsystem, so audio may start and stop on its own.
#pragma once

#include <memory>

namespace engine {

class SdlVideoSession {
public:
    // Null (with an error logged) when there is no usable video driver. Main thread.
    static std::unique_ptr<SdlVideoSession> Start();
    ~SdlVideoSession();
    SdlVideoSession(const SdlVideoSession&) = delete;
    SdlVideoSession& operator=(const SdlVideoSession&) = delete;

private:
    SdlVideoSession() = default;
};

}  // namespace engine
