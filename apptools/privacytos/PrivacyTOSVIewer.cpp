#include "apptools/privacytos/PrivacyTOSVIewer.h"

#include <cmath>

#include "apptools/privacytos/TextLineText.h"
#include "platform/base/Log.h"
#include "platform/base/LogQuote.h"
#include "platform/cloud/CloudServices.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLabel.h"
#include "platform/web/WebRequest.h"

namespace {

// The policy text is drawn larger than the template's size: half again on a landscape screen (a whole
// size, cut toward zero), twice on a portrait or square one.
float ScaledFontSize(float templateSize, bool landscape) {
    return landscape ? std::trunc(templateSize * 1.5f) : templateSize * 2;
}

// An address that names its scheme is used as it is; a path is taken relative to the base address of the
// app's services (their configuration, or --services for the run), which serve the policy documents.
// With no base address a path stays a path, which the web request ends as a connection error without
// sending anything.
std::string DocumentAddress(const std::string& url, const engine::CloudServices& services) {
    if (url.find("://") != std::string::npos) return url;
    return services.BaseAddress().empty() ? url : services.Address(url);
}

}  // namespace

void PrivacyTOSVIewer::Show(const std::string& url) {
    tvVertIndex = close;
    tosViewer->SetActive(true);
    SetComponenets(url);
}

void PrivacyTOSVIewer::SetComponenets(const std::string& url) {
    panelClose->SetActive(true);
    panelContent->SetActive(true);
    scrollRect->content = panelContentContainer;
    scrollRect->viewport = panelContent;
    auto loading = Object().OwnerScene().Instantiate(templateLoading, *panelContentContainer);
    if (!loading) engine::LogError("PrivacyTOSVIewer: " + loading.ErrorText());
    // Only this download counts from now on; one still running for an earlier opening is dropped.
    ++showing;
    Context().StartRoutine(downloadJson(url), this);
}

engine::Routine PrivacyTOSVIewer::downloadJson(std::string url) {
    const std::uint64_t opening = showing;
    const engine::CloudServices& services = engine::CloudServices::Of(Context());
    engine::WebRequest request =
        engine::WebRequest::Get(DocumentAddress(url, services), services.Transport());
    co_await request.Send();
    if (opening == showing) {
        switch (request.Result()) {
            case engine::WebResultKind::Success:
                AddContentToViewer(request.Text());
                break;
            case engine::WebResultKind::ProtocolError:
                // The server's body is quoted cut and with its control characters escaped, so a large
                // or hostile error page cannot flood the log or forge lines in it.
                engine::LogError(engine::QuoteForLog(request.Text()));
                break;
            case engine::WebResultKind::DataProcessingError:
                engine::LogError("Error: " + request.ErrorText());
                break;
            case engine::WebResultKind::ConnectionError:
            case engine::WebResultKind::InProgress:
                break;
        }
    }
    request.Release();
}

void PrivacyTOSVIewer::AddContentToViewer(const std::string& rtf) {
    ClearContentFromViewer();
    auto made = Object().OwnerScene().Instantiate(templateTextLineText, *panelContentContainer);
    if (!made) {
        engine::LogError("PrivacyTOSVIewer: " + made.ErrorText());
        return;
    }
    engine::TextLabel* label = made.Value()->GetComponent<TextLineText>()->text;
    label->text = rtf;
    label->fontSize = ScaledFontSize(label->fontSize, Context().LandscapeScreen());
    // A new document is read from its beginning.
    panelContentContainer->Rect().position = {0, 0};
}

void PrivacyTOSVIewer::ClearContentFromViewer() {
    // Destroying a child takes it out of the list at once.
    while (panelContentContainer->ChildCount() > 0) panelContentContainer->Child(0)->Destroy();
}

void PrivacyTOSVIewer::_Close() {
    ClearContentFromViewer();
    tosViewer->SetActive(false);
    ++showing;
}

void PrivacyTOSVIewer::HideCloseButton() {
    panelClose->SetActive(false);
}

void PrivacyTOSVIewer::CenterPressed(std::int32_t, const std::string&) {
    _Close();
}

void PrivacyTOSVIewer::Register() {
    engine::ComponentRegistry::Global()
        .Register<PrivacyTOSVIewer>("PrivacyTOSVIewer")
        .Field("tosViewer", &PrivacyTOSVIewer::tosViewer)
        .Field("panelContentContainer", &PrivacyTOSVIewer::panelContentContainer)
        .Field("templateTextLineText", &PrivacyTOSVIewer::templateTextLineText)
        .Field("templateLoading", &PrivacyTOSVIewer::templateLoading)
        .Field("panelClose", &PrivacyTOSVIewer::panelClose)
        .Field("panelContent", &PrivacyTOSVIewer::panelContent)
        .Field("scrollRect", &PrivacyTOSVIewer::scrollRect)
        .Operation("_Close", &PrivacyTOSVIewer::_Close)
        .Operation("HideCloseButton", &PrivacyTOSVIewer::HideCloseButton);
}
