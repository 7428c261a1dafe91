// Fetches the app's configuration document from the configuration web service and hands it to a caller
// as a parsed JSON object. Ready for use; nothing in the app calls it yet.
#pragma once

#include <functional>
#include <string>

#include "platform/json/JsonReader.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

// The first component created registers as Instance and its object survives scene changes; a second one
// neither replaces it nor is removed. A destroyed instance leaves Instance empty rather than dangling.
class AppConfigs : public engine::Component {
public:
    using Callback = std::function<void(const engine::Json&)>;

    // The app's identifier on the configuration service, set in the scene.
    std::string appID;
    // The service's base address; the document is at this address followed by appID. A run given
    // --services URL asks URL + "/configs/" instead.
    std::string apiEndPoint = "https://services.pulvano.example/configs/";

    static AppConfigs* Instance() { return _instance; }

    // Starts a fetch on Instance; throws std::logic_error when no instance is registered.
    static void FetchConfigs(Callback callback);
    // Starts an independent fetch on this component; overlapping fetches each call their own callback.
    void _FetchConfigs(Callback callback);
    // The fetch: on success the body parsed as a JSON object reaches the callback; an error status or a
    // body that cannot be taken in logs "Error: " and the request's error text; a connection error is
    // silent; a body that is not a JSON object ends the routine with the parse error in the log.
    engine::Routine _IFetchConfigs(Callback callback);

    // The address a fetch asks.
    std::string Address() const;

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();

private:
    static inline AppConfigs* _instance = nullptr;
};
