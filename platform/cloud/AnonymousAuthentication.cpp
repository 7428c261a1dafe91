/*
 * Holds one identity, read from its file on first use, and asks the services for another when told
 * to. SignInAnonymously starts the request in SignIn, or joins the one under way, and waits on a
 * completion that both share. SignInAgain first drops a refused identity through Forget and then
 * takes the same path. A new identity is held in memory only after it has been saved.
 */
#include "platform/cloud/AnonymousAuthentication.h"

#include "platform/base/Log.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudServices.h"
#include "platform/json/JsonReader.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/web/WebRequest.h"

namespace engine {

std::filesystem::path AnonymousAuthentication::IdentityFile() const {
    return cloud.StateFolder() / "identity.json";
}

const std::optional<CloudIdentity>& AnonymousAuthentication::Identity() {
    if (!loaded) {
        // Set before the read, so a missing or unusable file is looked at once and not at each
        // call.
        loaded = true;
        if (!cloud.StateFolder().empty()) identity = CloudIdentity::Load(IdentityFile());
    }
    return identity;
}

bool AnonymousAuthentication::IsSignedIn() {
    return Identity().has_value();
}

// A held identity does not stop this: a call made while signed in requests a new one, which
// replaces it.
Routine AnonymousAuthentication::SignInAnonymously() {
    Completion<void> done;
    if (signingIn) {
        done = *signingIn;
    } else {
        if (!cloud.Scheduler()) throw CloudError("anonymous sign-in failed: no frame loop to run it");
        // Must come before Start: SignIn clears this field when it ends, and if it ended inside
        // Start, setting the field afterwards would leave later callers waiting on a finished
        // sign-in.
        signingIn.emplace(done);
        // The request runs in a routine of the client's own, so a caller that goes away mid-way does not
        // leave the others waiting. It may end before Start returns (an answer that came at once).
        cloud.Scheduler()->Start(SignIn(done), &cloud);
    }
    co_await done;
}

Routine AnonymousAuthentication::SignInAgain(std::string refusedToken) {
    const auto& held = Identity();
    // Covers late refusals: if two requests went out with token A and the first refusal brought
    // token B, the second finds B held and has nothing to do.
    if (held && held->token != refusedToken) co_return;
    if (!signingIn) {
        if (refusedToken.empty())
            throw CloudError("anonymous sign-in skipped: the request went without an identity");
        if (signedInAgain)
            throw CloudError(
                "anonymous sign-in failed: the services refused the identity issued in this run");
        signedInAgain = true;
        LogInfo("The services do not know this device's identity any more; signing in anew");
        Forget();
    }
    co_await SignInAnonymously();
}

void AnonymousAuthentication::Forget() {
    identity.reset();
    // Counts as loaded even if the file could not be removed; otherwise Identity would read the
    // refused identity back in this run.
    loaded = true;
    std::error_code error;
    std::filesystem::remove(IdentityFile(), error);
    if (error) LogError("The refused identity cannot be removed from " + IdentityFile().string());
}

Routine AnonymousAuthentication::SignIn(Completion<void> done) {
    std::string failure;
    if (cloud.BaseAddress().empty()) {
        failure = "no services address is configured";
    } else {
        WebRequest request =
            WebRequest::Post(cloud.Address("auth/anonymous"), "{}", "application/json", cloud.Transport());
        co_await request.Send();
        if (request.Result() != WebResultKind::Success) {
            failure = std::string(WebResultKindName(request.Result())) + ": " + request.ErrorText();
        } else {
            auto answer = ParseJsonObject(request.Text());
            // Starts with empty strings, which are not well-formed, so an answer that is not JSON
            // or lacks a field fails the same check as a malformed one.
            CloudIdentity issued;
            if (answer) {
                const Json& a = answer.Value();
                if (a.contains("playerId") && a["playerId"].is_string() && a.contains("token") &&
                    a["token"].is_string())
                    issued = CloudIdentity{a["playerId"].get<std::string>(), a["token"].get<std::string>()};
            }
            // The answer is not quoted: it holds the token.
            if (!issued.IsWellFormed())
                failure = "the services answered without a well-formed identity";
            else if (!issued.Save(IdentityFile()))
                failure = "the identity cannot be kept in " + IdentityFile().string();
            else {
                identity = std::move(issued);
                loaded = true;
            }
        }
        request.Release();
    }
    // Cleared before the completion is settled, so a waiter that resumes and signs in again starts
    // a new request instead of joining this one.
    signingIn.reset();
    if (failure.empty())
        done.Complete();
    else
        done.Fail(std::make_exception_ptr(CloudError("anonymous sign-in failed: " + failure)));
}

}  // namespace engine
