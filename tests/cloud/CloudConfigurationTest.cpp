// Where a run's cloud services are and where their client keeps its files.
#include <gtest/gtest.h>

#include "platform/cloud/CloudServices.h"
#include "platform/runtime/CloudConfiguration.h"
#include "platform/time/RoutineScheduler.h"

namespace engine {
namespace {

TEST(CloudConfigurationTest, TheCommandLineOverridesTheConfiguredAddress) {
    RoutineScheduler scheduler;
    EngineOptions options;
    // The shipped configuration names no services.
    CloudSetup configured = CloudSetupFor(options, "/data/a b/settings.db", scheduler);
    EXPECT_EQ(configured.baseAddress, "");
    EXPECT_FALSE(configured.baseOverridden);
    // The folder lies beside the settings file: the extension is dropped and "-services" added to
    // the name. The space in the path must come through unchanged.
    EXPECT_EQ(configured.stateFolder, "/data/a b/settings-services");
    // The setup holds the scheduler's address, so the scheduler has to outlive whatever is built
    // from it.
    EXPECT_EQ(configured.scheduler, &scheduler);

    options.servicesUrl = "http://127.0.0.1:9/";
    CloudSetup overridden = CloudSetupFor(options, "other.db", scheduler);
    // Kept exactly as given, trailing slash included; evening out slashes is left to JoinAddress.
    EXPECT_EQ(overridden.baseAddress, "http://127.0.0.1:9/");
    EXPECT_TRUE(overridden.baseOverridden);
    EXPECT_EQ(overridden.stateFolder, "other-services");
}

TEST(CloudConfigurationTest, AddressesJoinWithExactlyOneSlash) {
    // All six pairings must give one address, including two slashes on the base and one more on
    // the path.
    for (const char* base : {"http://h:1", "http://h:1/", "http://h:1//"})
        for (const char* path : {"configs/abc", "/configs/abc"})
            EXPECT_EQ(JoinAddress(base, path), "http://h:1/configs/abc");
    EXPECT_EQ(JoinAddress("http://h:1/api", "status"), "http://h:1/api/status");
}

}  // namespace
}  // namespace engine
