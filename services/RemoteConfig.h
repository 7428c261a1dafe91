// The remote version check: once per run, when it is created, it asks the remote configuration for the
// "AppVersion" the publisher set, and when the installed version is lower it asks the user to update;
// the popup's button quits the app.
#pragma once

#include <memory>
#include <string>

#include "platform/cloud/RemoteConfigService.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

class RemoteConfig : public engine::Component {
public:
    // The custom attributes sent with every fetch: none.
    struct userAttributes {};
    struct appAttributes {};

    // Raised by the remote configuration each time a fetch ends. Only remote values fetched in this run
    // are compared; default and cached values are only logged.
    void ApplyRemoteSettings(const engine::ConfigResponse& configResponse);
    // Compares the installed version with the remote one as decimal numbers in the user's number format
    // (so "1.10" is 1.1, below "1.9"). A text that is not a number raises std::invalid_argument, which
    // the remote configuration logs; nothing is shown then.
    void CheckAppVersion(const std::string& remoteAppVersion);

    // Starts the creation step: the internet check, then with a connection the services initialisation
    // and, when no identity is held, an anonymous sign-in; then the subscription and the fetch. A failed
    // initialisation or sign-in ends the step with the error in the log: no subscription, no fetch.
    void OnCreate() override;
    void OnDestroy() override;

    static void Register();

private:
    engine::Routine Create();

    // The subscribed handler reaches the component through this, so a component that has gone is never
    // called.
    std::shared_ptr<RemoteConfig*> self = std::make_shared<RemoteConfig*>(this);
};
