// A source of input besides the backend's own devices (MIDI instruments): it reads on threads of its own
// and posts what it reads into the backend's event queue, so its events are dispatched on arrival like
// touches. The engine owns it and ends it, before the backend, when it shuts down.
#pragma once

namespace engine {

class InputSource {
public:
    virtual ~InputSource() = default;
};

}  // namespace engine
