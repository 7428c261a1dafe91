// Anonymous sign-in with the services. The identity lives in its own owner-only file in the client's
// state folder; sign-ins that overlap share one request, so a device never gets two identities at once.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/cloud/CloudIdentity.h"
#include "platform/time/Completion.h"
#include "platform/time/Routine.h"

namespace engine {

class CloudServices;

class AnonymousAuthentication {
public:
    explicit AnonymousAuthentication(CloudServices& cloud) : cloud(cloud) {}

    // True when an identity is held (signed in this run or read from its file).
    bool IsSignedIn();
    // Awaited: signs in a new anonymous identity and keeps it; raises a CloudError at the co_await when
    // the services refuse or cannot be reached, or the identity cannot be kept.
    Routine SignInAnonymously();
    const std::optional<CloudIdentity>& Identity();

    std::filesystem::path IdentityFile() const;

private:
    Routine SignIn(Completion<void> done);

    CloudServices& cloud;
    bool loaded = false;
    std::optional<CloudIdentity> identity;
    std::optional<Completion<void>> signingIn;
};

}  // namespace engine
