// Which modal layers are open: a popup dialog or a panel that takes the keys for itself while it is shown.
// While any is open, the focus navigation of the panels below it stands still, so the arrow keys and
// Enter reach only the layer on top. Owners open and close their layer; a layer whose owner leaves the
// scene closes with it. Main thread only.
#pragma once

#include <vector>

namespace engine {

class ModalLayers {
public:
    // Opening twice with the same owner counts once.
    void Open(const void* owner);
    void Close(const void* owner);
    bool AnyOpen() const { return !owners.empty(); }

private:
    std::vector<const void*> owners;
};

}  // namespace engine
