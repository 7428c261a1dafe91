// Deep copy of a DrawList.
#include "platform/backend/sdl/RetainedDrawList.h"

#include <string_view>

namespace engine {

void RetainedDrawList::Assign(const DrawList& source) {
    list.clearColor = source.clearColor;
    list.commands = source.commands;
    list.ahead = source.ahead;
    const std::size_t count = source.commands.size() + source.ahead.size();
    strings.resize(count * 3);
    // A string equal to the one already held is left as it is: comparing costs less than copying, and a
    // document of megabytes is usually the same from frame to frame.
    auto keep = [](std::string& held, std::string_view now) {
        if (held.size() != now.size() || held.compare(0, held.size(), now) != 0) held.assign(now);
    };
    auto own = [this, &keep](DrawCommand& command, std::size_t i) {
        keep(strings[3 * i], command.sprite);
        keep(strings[3 * i + 1], command.text);
        keep(strings[3 * i + 2], command.font);
    };
    for (std::size_t i = 0; i < list.commands.size(); ++i) own(list.commands[i], i);
    for (std::size_t i = 0; i < list.ahead.size(); ++i) own(list.ahead[i], list.commands.size() + i);
    // The views are taken only now: resizing the vector may have moved the strings.
    auto view = [this](DrawCommand& command, std::size_t i) {
        command.sprite = strings[3 * i];
        command.text = strings[3 * i + 1];
        command.font = strings[3 * i + 2];
    };
    for (std::size_t i = 0; i < list.commands.size(); ++i) view(list.commands[i], i);
    for (std::size_t i = 0; i < list.ahead.size(); ++i) view(list.ahead[i], list.commands.size() + i);
    assigned = true;
}

}  // namespace engine
