// Shows one policy document in a scrolling viewer: on opening it shows a loading indicator, downloads the
// document afresh and replaces the indicator by the whole text in one text line inside a scroll view.
// The text is shown as received: nothing in it is decoded as structure or markup.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

namespace engine {
class SceneObject;
class ScrollView;
}  // namespace engine

// Closed (tosViewer hidden) -> Show -> loading (indicator shown, request in flight) -> text shown on
// success, or the indicator left in place on any other result -> _Close -> closed.
//
// Only the download of the most recent Show counts: one that completes after the viewer was closed, or
// after another Show, is dropped unread. The download routine belongs to this component, so it ends
// with it and never touches a viewer that is gone. Main thread only.
class PrivacyTOSVIewer : public engine::Component {
public:
    enum TVVertDesc : std::int32_t { content = 1, close = 2 };

    // Scene fields, in declared order.
    engine::SceneObject* tosViewer = nullptr;              // the viewer as a whole
    engine::SceneObject* panelContentContainer = nullptr;  // parent of the content items; scrolled
    engine::TemplateRef templateTextLineText;              // carries TextLineText
    engine::TemplateRef templateLoading;
    engine::SceneObject* panelClose = nullptr;
    engine::SceneObject* panelContent = nullptr;  // the visible area
    engine::ScrollView* scrollRect = nullptr;

    // Opens the viewer on a document address; a path is taken relative to the services' base address.
    void Show(const std::string& url);
    // Removes the content and hides the viewer.
    void _Close();
    void HideCloseButton();

    static void Register();

private:
    friend class PrivacyTOSRemoteKeys;
    friend class PrivacyTOSVIewerTestAccess;

    void SetComponenets(const std::string& url);
    engine::Routine downloadJson(std::string url);
    void AddContentToViewer(const std::string& rtf);
    void ClearContentFromViewer();
    void CenterPressed(std::int32_t controller, const std::string& controllerName);

    [[maybe_unused]] std::int32_t tvVertIndex = content;  // read by no operation
    // Counts opens and closes; a download whose count is no longer current is dropped.
    std::uint64_t showing = 0;
};
