/*
 * Keeps each open layer's owner once, so one Close undoes repeated Opens; a null owner is ignored.
 */
#include "platform/ui/ModalLayers.h"

#include <algorithm>

namespace engine {

void ModalLayers::Open(const void* owner) {
    if (owner && std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
}

void ModalLayers::Close(const void* owner) {
    std::erase(owners, owner);
}

}  // namespace engine
