// A fingerprint of everything a draw list would put on screen, so that the frame loop can tell a frame
// that would look exactly like the last one and leave it undrawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/DrawList.h"

namespace engine {

// Equal lists give equal fingerprints; lists that differ in any command, hint or the clear colour give
// different ones but for a 64-bit hash collision.
std::uint64_t DrawListFingerprint(const DrawList& list);

// The same for the commands [begin, end) of a list and its clear colour (not its hints): what a
// renderer draws of them.
std::uint64_t DrawCommandsFingerprint(const DrawList& list, std::size_t begin, std::size_t end);

}  // namespace engine
