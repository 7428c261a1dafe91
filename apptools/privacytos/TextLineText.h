// The component of a policy viewer's text line item: the label that holds the document's text.
#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace engine {
class TextLabel;
}

class TextLineText : public engine::Component {
public:
    engine::TextLabel* text = nullptr;

    void SetText(const std::string& t);

    static void Register();
};
