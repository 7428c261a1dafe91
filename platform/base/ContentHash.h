// A 64-bit hash of bytes, fast enough for megabytes on every frame or every read: the key of a cached
// raster or text layout, the checksum of a cache file, the fingerprint of a long text. Not a defence
// against someone crafting collisions on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

std::uint64_t ContentHash(const void* data, std::size_t bytes, std::uint64_t seed = 0);

inline std::uint64_t ContentHash(std::string_view text, std::uint64_t seed = 0) {
    return ContentHash(text.data(), text.size(), seed);
}

}  // namespace engine
