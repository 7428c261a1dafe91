// Where in the output a sound starts that an input event asked for.
#pragma once

namespace engine {

enum class AudioTiming {
    // At the moment the event arrived plus one device block, by the device's clock: every hit has the
    // same delay, whatever the moment inside a block it came at.
    Stamped,
    // At the start of the next block the device asks for: the delay varies by up to one block.
    NextBlock,
};

}  // namespace engine
