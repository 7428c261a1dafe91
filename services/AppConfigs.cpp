/*
 * Gets a JSON document over HTTP and passes it to a callback. A static call goes through the one
 * registered component, set on creation and cleared on its destruction, and starts a routine
 * there. The routine builds the address, awaits the answer and calls back only after a successful
 * parse.
 */
#include "services/AppConfigs.h"

#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/cloud/CloudServices.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/web/WebRequest.h"

void AppConfigs::OnCreate() {
    if (!_instance) _instance = this;
    Object().KeepAcrossLoads();
}

void AppConfigs::OnDestroy() {
    // Another component may be the registered one, and its registration must outlast this one's
    // end.
    if (_instance == this) _instance = nullptr;
}

void AppConfigs::FetchConfigs(Callback callback) {
    if (!_instance) throw std::logic_error("AppConfigs.FetchConfigs: no AppConfigs instance is registered");
    _instance->_FetchConfigs(std::move(callback));
}

void AppConfigs::_FetchConfigs(Callback callback) {
    Context().StartRoutine(_IFetchConfigs(std::move(callback)), this);
}

std::string AppConfigs::Address() const {
    const std::string overridden = engine::CloudServices::Of(Context()).OverriddenBaseAddress();
    // appID is appended as it stands, so apiEndPoint needs its closing slash: "configs/" and
    // "demo" give "configs/demo".
    return (overridden.empty() ? apiEndPoint : engine::JoinAddress(overridden, "configs/")) + appID;
}

engine::Routine AppConfigs::_IFetchConfigs(Callback callback) {
    engine::WebRequest request = engine::WebRequest::Get(Address());
    co_await request.Send();
    switch (request.Result()) {
        case engine::WebResultKind::Success: {
            auto document = engine::ParseJsonObject(request.Text());
            if (!document) {
                // The throw skips the release at the end, so it happens here first.
                request.Release();
                throw std::runtime_error("AppConfigs: the configuration document is not a JSON object: " +
                                         document.ErrorText());
            }
            // The document ends with this block; a callback must copy what it keeps.
            if (callback) callback(document.Value());
            break;
        }
        case engine::WebResultKind::ProtocolError:
        case engine::WebResultKind::DataProcessingError:
            engine::LogError("Error: " + request.ErrorText());
            break;
        default:
            break;
    }
    request.Release();
}

void AppConfigs::Register() {
    engine::ComponentRegistry::Global()
        .Register<AppConfigs>("AppConfigs")
        .Field("appID", &AppConfigs::appID)
        .Field("apiEndPoint", &AppConfigs::apiEndPoint);
}
