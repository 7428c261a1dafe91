// A copy of a DrawList that owns its strings, so a frame can be drawn again after the scene that built
// it has moved on (the window backend redraws the last frame to capture it).
#pragma once

#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace engine {

class RetainedDrawList {
public:
    // Copies the list; the strings' storage is reused from frame to frame.
    void Assign(const DrawList& source);
    const DrawList& List() const { return list; }
    bool Empty() const { return !assigned; }

private:
    DrawList list;                     // its views point into `strings`
    std::vector<std::string> strings;  // sprite, text and font of each command
    bool assigned = false;
};

}  // namespace engine
