// Four independent multiply-rotate lanes over 8-byte words, so the multiplies overlap; then the tail,
// the length and a final avalanche.
#include "platform/base/ContentHash.h"

#include <cstring>

namespace engine {
namespace {

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v * 0x9e3779b97f4a7c15ull;
    h = (h << 29) | (h >> 35);
    return h * 0xbf58476d1ce4e5b9ull;
}

}  // namespace

std::uint64_t ContentHash(const void* data, std::size_t bytes, std::uint64_t seed) {
    // Four independent lanes over 8-byte words, so the multiplies overlap; then the tail and the length.
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lanes[4] = {seed ^ 0x243f6a8885a308d3ull, seed ^ 0x13198a2e03707344ull,
                              seed ^ 0xa4093822299f31d0ull, seed ^ 0x082efa98ec4e6c89ull};
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, p + i + 8 * static_cast<std::size_t>(k), 8);
            lanes[k] = Mix(lanes[k], word);
        }
    }
    std::uint64_t h = Mix(Mix(lanes[0], lanes[1]), Mix(lanes[2], lanes[3]));
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = Mix(h, word);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i < bytes; ++i, ++k) tail |= static_cast<std::uint64_t>(p[i]) << (8 * k);
    h = Mix(Mix(h, tail), static_cast<std::uint64_t>(bytes));
    h ^= h >> 31;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 29);
}

}  // namespace engine
