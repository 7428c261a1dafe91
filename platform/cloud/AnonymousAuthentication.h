// Anonymous sign-in with the services. The identity lives in its own owner-only file in the client's
// state folder; sign-ins that overlap share one request, so a device never gets two identities at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
    // Awaited when the services refused the identity with `refusedToken` as unknown (a 401): they have
    // lost it, so it is dropped, file and all, and a new one signed in, at most once a run. Completes at
    // once when another identity has replaced the refused one already, and shares a sign-in under way
    // (a request sent while none was held passes an empty token); raises a CloudError when there is no
    // sign-in to share for a request sent without an identity, this run has already signed in anew, or
    // the new sign-in fails.
    Routine SignInAgain(std::string refusedToken);

    std::filesystem::path IdentityFile() const;

private:
    Routine SignIn(Completion<void> done);
    void Forget();

    CloudServices& cloud;
    bool loaded = false;
    std::optional<CloudIdentity> identity;
    std::optional<Completion<void>> signingIn;
    bool signedInAgain = false;
};

}  // namespace engine
