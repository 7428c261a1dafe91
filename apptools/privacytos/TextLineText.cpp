/*
 * Sets the text of a label bound through the registry; the label must be bound before SetText
 * runs.
 */
#include "apptools/privacytos/TextLineText.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/TextLabel.h"

void TextLineText::SetText(const std::string& t) {
    text->text = t;
}

void TextLineText::Register() {
    engine::ComponentRegistry::Global()
        .Register<TextLineText>("TextLineText")
        .Field("text", &TextLineText::text);
}
