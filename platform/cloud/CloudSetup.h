// Where the cloud services are and where their client keeps its files.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class RoutineScheduler;
class WebTransport;

struct CloudSetup {
    // The base address every service's path is joined to; empty when no services are configured, in
    // which case every check says "no connection" and every awaited operation fails.
    std::string baseAddress;
    // True when the base address was given for this run (--services), overriding every service's own.
    bool baseOverridden = false;
    // The client's own files (identity, cached remote values, the analytics queue), apart from the app's
    // settings. Made on first use, readable only by the user.
    std::filesystem::path stateFolder;
    // Runs the client's background work (fetches, sending analytics); none means it cannot start any.
    RoutineScheduler* scheduler = nullptr;
    // The web transport; none means the app's default one.
    WebTransport* transport = nullptr;
};

}  // namespace engine
