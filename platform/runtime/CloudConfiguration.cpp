/*
 * Settles the address and folder for the cloud client: an address from the options wins and the
 * configuration file is then not read at all, while a file that is missing or unusable gives an
 * empty address rather than an error.
 */
#include "platform/runtime/CloudConfiguration.h"

#include <fstream>
#include <sstream>

#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/json/JsonReader.h"

namespace engine {
namespace {

std::string ConfiguredBaseAddress() {
    const auto file = ResolveAsset(servicesConfigurationFile);
    std::ifstream in(file, std::ios::binary);
    // A missing file is passed over silently; one that is there but does not parse is logged.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = ParseJsonObject(text.str());
    if (!parsed) {
        LogError(std::string(servicesConfigurationFile) + ": " + parsed.ErrorText());
        return {};
    }
    auto base = parsed.Value().find("baseAddress");
    if (base == parsed.Value().end() || !base->is_string()) return {};
    return base->get<std::string>();
}

}  // namespace

CloudSetup CloudSetupFor(const EngineOptions& options, const std::filesystem::path& settingsFile,
                         RoutineScheduler& scheduler) {
    CloudSetup setup;
    setup.baseOverridden = !options.servicesUrl.empty();
    setup.baseAddress = setup.baseOverridden ? options.servicesUrl : ConfiguredBaseAddress();
    // Only the last extension goes: saves/a.b.db gives saves/a.b-services.
    setup.stateFolder = settingsFile.parent_path() / (settingsFile.stem().string() + "-services");
    setup.scheduler = &scheduler;
    return setup;
}

}  // namespace engine
