/*
 * Reduces a frame's drawing to one 64-bit number by feeding the clear colour and the commands,
 * field by field and in order, into a running hash. Both entry points start a fresh Hasher and go
 * through the same Command step, so they agree on which fields of a command count.
 */
#include "platform/render/DrawListFingerprint.h"

#include <cstring>
#include <string_view>

#include "platform/base/ContentHash.h"

namespace engine {
namespace {

// FNV-1a over the bytes of each field: cheap for the few hundred commands of a frame.
class Hasher {
public:
    // The order of bytes matters: each is mixed in before the multiplication, so swapped commands
    // change the result.
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    void Text(std::string_view text) {
        const std::size_t size = text.size();
        // The length goes first to keep neighbouring texts apart: sprite "ab" with text "c" must
        // not hash like "a" with "bc".
        Bytes(&size, sizeof size);
        // A long text (a document of megabytes) by a hash eight bytes at a time rather than byte by byte.
        if (size <= 64) {
            Bytes(text.data(), text.size());
        } else {
            Value(ContentHash(text));
        }
    }
    template <class T>
    void Value(const T& v) {
        // Takes the raw bytes, so a type with padding must be split into its fields first.
        Bytes(&v, sizeof v);
    }
    void Rect(const RectF& r) {
        for (float f : {r.x, r.y, r.w, r.h}) Value(f);
    }
    void Colour(const Color& c) {
        for (float f : {c.r, c.g, c.b, c.a}) Value(f);
    }
    void Command(const DrawCommand& c) {
        Value(c.kind);
        Rect(c.rect);
        Colour(c.color);
        Text(c.sprite);
        Text(c.text);
        Text(c.font);
        Value(c.fontSize);
        Value(c.align);
        Value(c.wrap);
        Value(c.clipped);
        // An unused clip rectangle has no effect on the picture, so it is left out.
        if (c.clipped) Rect(c.clip);
    }
    std::uint64_t value = 14695981039346656037ull;
};

}  // namespace

std::uint64_t DrawListFingerprint(const DrawList& list) {
    Hasher hash;
    hash.Colour(list.clearColor);
    const std::size_t commands = list.commands.size(), ahead = list.ahead.size();
    hash.Value(commands);
    for (const DrawCommand& c : list.commands) hash.Command(c);
    hash.Value(ahead);
    for (const DrawCommand& c : list.ahead) hash.Command(c);
    return hash.value;
}

std::uint64_t DrawCommandsFingerprint(const DrawList& list, std::size_t begin, std::size_t end) {
    Hasher hash;
    hash.Colour(list.clearColor);
    hash.Value(end - begin);
    // Stops at the list's end, while the requested count is hashed as given; begin must not exceed
    // end.
    for (std::size_t i = begin; i < end && i < list.commands.size(); ++i) hash.Command(list.commands[i]);
    return hash.value;
}

}  // namespace engine
