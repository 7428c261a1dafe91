// Deep copy of a DrawList.
#include "platform/backend/sdl/RetainedDrawList.h"

namespace engine {

void RetainedDrawList::Assign(const DrawList& source) {
    list.clearColor = source.clearColor;
    list.commands = source.commands;
    strings.resize(source.commands.size() * 3);
    for (std::size_t i = 0; i < source.commands.size(); ++i) {
        strings[3 * i].assign(source.commands[i].sprite);
        strings[3 * i + 1].assign(source.commands[i].text);
        strings[3 * i + 2].assign(source.commands[i].font);
    }
    // The views are taken only now: resizing the vector may have moved the strings.
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        list.commands[i].sprite = strings[3 * i];
        list.commands[i].text = strings[3 * i + 1];
        list.commands[i].font = strings[3 * i + 2];
    }
    assigned = true;
}

}  // namespace engine
