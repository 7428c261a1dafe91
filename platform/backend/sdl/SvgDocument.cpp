// A small reader of SVG markup: tags, attributes, lengths and transforms, enough to learn a picture's size
// and where its simple shapes lie. Anything it does not understand makes it keep what it has not read.
#include "platform/backend/sdl/SvgDocument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

namespace engine {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// One piece of markup starting at '<'.
struct Tag {
    enum class Kind { Start, End, Other } kind = Kind::Other;
    std::string_view name;
    std::string_view attributes;  // between the name and the closing '>' or "/>"
    bool selfClosing = false;
    std::size_t end = 0;  // just past the markup
};

// Reads the markup at s[pos] == '<': an element's start or end tag, or a comment, CDATA section,
// processing instruction or declaration (Kind::Other). Nothing when it is not closed.
std::optional<Tag> ReadTag(std::string_view s, std::size_t pos) {
    Tag tag;
    auto skipPast = [&](std::string_view closing, std::size_t from) -> std::optional<Tag> {
        std::size_t at = s.find(closing, from);
        if (at == npos) return std::nullopt;
        tag.end = at + closing.size();
        return tag;
    };
    std::string_view rest = s.substr(pos);
    if (rest.starts_with("<!--")) return skipPast("-->", pos + 4);
    if (rest.starts_with("<![CDATA[")) return skipPast("]]>", pos + 9);
    if (rest.starts_with("<?")) return skipPast("?>", pos + 2);
    if (rest.starts_with("<!")) {
        // A document type declaration may hold an internal subset in brackets, with '>' inside it.
        std::size_t close = s.find('>', pos), bracket = s.find('[', pos);
        if (bracket < close) {
            std::size_t subsetEnd = s.find(']', bracket);
            if (subsetEnd == npos) return std::nullopt;
            return skipPast(">", subsetEnd);
        }
        return skipPast(">", pos);
    }
    bool closing = rest.starts_with("</");
    std::size_t i = pos + (closing ? 2 : 1);
    std::size_t nameStart = i;
    while (i < s.size() && !IsSpace(s[i]) && s[i] != '>' && s[i] != '/') ++i;
    tag.name = s.substr(nameStart, i - nameStart);
    if (tag.name.empty()) return std::nullopt;
    std::size_t attributesStart = i;
    char quote = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    if (i >= s.size()) return std::nullopt;
    tag.end = i + 1;
    std::size_t attributesEnd = i;
    if (!closing && attributesEnd > attributesStart && s[attributesEnd - 1] == '/') {
        tag.selfClosing = true;
        --attributesEnd;
    }
    tag.attributes = s.substr(attributesStart, attributesEnd - attributesStart);
    tag.kind = closing ? Tag::Kind::End : Tag::Kind::Start;
    return tag;
}

struct Attribute {
    std::string_view name;
    std::string_view value;
    std::string_view text;  // the whole attribute as written, quotes included
};

// The attributes of a start tag; nothing when they are not well formed.
std::optional<std::vector<Attribute>> ParseAttributes(std::string_view text) {
    std::vector<Attribute> out;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size()) return out;
        std::size_t nameStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=') ++i;
        std::string_view name = text.substr(nameStart, i - nameStart);
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (name.empty() || i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        char quote = text[i++];
        std::size_t valueEnd = text.find(quote, i);
        if (valueEnd == npos) return std::nullopt;
        out.push_back({name, text.substr(i, valueEnd - i), text.substr(nameStart, valueEnd + 1 - nameStart)});
        i = valueEnd + 1;
    }
}

const Attribute* Find(const std::vector<Attribute>& attributes, std::string_view name) {
    for (const Attribute& a : attributes)
        if (a.name == name) return &a;
    return nullptr;
}

// A number as SVG writes it ("12", "-0.5", "1e3", "+4"), spaces around it allowed; nothing otherwise.
std::optional<float> Number(std::string_view s) {
    s = Trim(s);
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    float value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A length in pixels at 96 per inch: a plain number or one in px, in, cm, mm, pt or pc. Nothing for
// relative units (%, em, ex), which depend on what surrounds the element.
std::optional<float> Length(std::string_view s) {
    s = Trim(s);
    static constexpr std::array<std::pair<std::string_view, float>, 6> units{{
        {"px", 1.f},
        {"in", 96.f},
        {"cm", 96.f / 2.54f},
        {"mm", 96.f / 25.4f},
        {"pt", 96.f / 72.f},
        {"pc", 96.f / 6.f},
    }};
    for (const auto& [unit, pixels] : units)
        if (s.ends_with(unit)) {
            auto n = Number(s.substr(0, s.size() - unit.size()));
            if (!n) return std::nullopt;
            return *n * pixels;
        }
    return Number(s);
}

// Numbers separated by spaces and/or commas.
std::optional<std::vector<float>> NumberList(std::string_view s) {
    std::vector<float> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == ',')) ++i;
        if (i >= s.size()) break;
        std::size_t start = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != ',') ++i;
        auto n = Number(s.substr(start, i - start));
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Affine Then(const Affine& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    float Y(float x, float y) const { return b * x + d * y + f; }
};

// A transform attribute: a list of matrix, translate, scale, rotate, skewX and skewY, applied right to
// left to the element's coordinates. Nothing for anything else.
std::optional<Affine> ParseTransform(std::string_view s) {
    Affine result;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == ',')) ++i;
        if (i >= s.size()) return result;
        std::size_t nameStart = i;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
        std::string_view name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || s[i] != '(') return std::nullopt;
        std::size_t close = s.find(')', i);
        if (close == npos) return std::nullopt;
        auto args = NumberList(s.substr(i + 1, close - i - 1));
        i = close + 1;
        if (!args) return std::nullopt;
        const std::vector<float>& v = *args;
        constexpr float degrees = 3.14159265358979f / 180.f;
        Affine step;
        if (name == "matrix" && v.size() == 6) {
            step = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
            step.e = v[0];
            step.f = v.size() == 2 ? v[1] : 0;
        } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
            step.a = v[0];
            step.d = v.size() == 2 ? v[1] : v[0];
        } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
            float cs = std::cos(v[0] * degrees), sn = std::sin(v[0] * degrees);
            Affine turn{cs, sn, -sn, cs, 0, 0};
            if (v.size() == 3) {
                Affine there{1, 0, 0, 1, v[1], v[2]}, back{1, 0, 0, 1, -v[1], -v[2]};
                turn = there.Then(turn).Then(back);
            }
            step = turn;
        } else if (name == "skewX" && v.size() == 1) {
            step.c = std::tan(v[0] * degrees);
        } else if (name == "skewY" && v.size() == 1) {
            step.b = std::tan(v[0] * degrees);
        } else {
            return std::nullopt;
        }
        result = result.Then(step);
    }
}

struct Extent {
    float top, bottom;
};

// The vertical extent of a circle, ellipse, rectangle or line in its parent's units, stroke included.
// Nothing when the element's own attributes do not settle it: styles, classes, clipping, masks, filters
// and markers, relative lengths, or anything unreadable.
std::optional<Extent> ShapeExtent(std::string_view name, const std::vector<Attribute>& attributes) {
    for (std::string_view unsettling :
         {"style", "class", "clip-path", "mask", "filter", "marker-start", "marker-mid", "marker-end"})
        if (Find(attributes, unsettling)) return std::nullopt;
    bool unreadable = false;
    auto length = [&](std::string_view attribute) {
        const Attribute* a = Find(attributes, attribute);
        if (!a) return 0.f;
        auto v = Length(a->value);
        if (!v) unreadable = true;
        return v.value_or(0.f);
    };
    float left, right, top, bottom;
    if (name == "circle") {
        float cx = length("cx"), cy = length("cy"), r = std::abs(length("r"));
        left = cx - r, right = cx + r, top = cy - r, bottom = cy + r;
    } else if (name == "ellipse") {
        float cx = length("cx"), cy = length("cy"), rx = std::abs(length("rx")), ry = std::abs(length("ry"));
        left = cx - rx, right = cx + rx, top = cy - ry, bottom = cy + ry;
    } else if (name == "rect") {
        float x = length("x"), y = length("y"), w = length("width"), h = length("height");
        left = std::min(x, x + w), right = std::max(x, x + w), top = std::min(y, y + h),
        bottom = std::max(y, y + h);
    } else if (name == "line") {
        float x1 = length("x1"), y1 = length("y1"), x2 = length("x2"), y2 = length("y2");
        left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    } else {
        return std::nullopt;
    }
    // A stroke reaches half its width past the outline, a mitred corner or square cap up to about 0.71
    // of it; the whole width is kept as the margin.
    if (const Attribute* stroke = Find(attributes, "stroke"); stroke && Trim(stroke->value) != "none") {
        float width = 1;
        if (Find(attributes, "stroke-width")) width = std::abs(length("stroke-width"));
        left -= width, right += width, top -= width, bottom += width;
    }
    if (unreadable) return std::nullopt;
    if (const Attribute* transform = Find(attributes, "transform")) {
        auto m = ParseTransform(transform->value);
        if (!m) return std::nullopt;
        std::array<float, 4> ys{m->Y(left, top), m->Y(right, top), m->Y(left, bottom), m->Y(right, bottom)};
        top = *std::min_element(ys.begin(), ys.end());
        bottom = *std::max_element(ys.begin(), ys.end());
    }
    if (!std::isfinite(top) || !std::isfinite(bottom)) return std::nullopt;
    return Extent{top, bottom};
}

void AppendNumber(std::string& out, float v) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, error == std::errc() ? end : buffer);
}

// The document's first start tag and where it begins, when it is the root <svg> (nothing may close
// before it, and the markup before it must be whole).
std::optional<std::pair<Tag, std::size_t>> FindRoot(std::string_view s) {
    std::size_t pos = 0;
    while ((pos = s.find('<', pos)) != npos) {
        auto tag = ReadTag(s, pos);
        if (!tag || tag->kind == Tag::Kind::End) return std::nullopt;
        if (tag->kind == Tag::Kind::Start) {
            if (tag->name != "svg") return std::nullopt;
            return std::pair{*tag, pos};
        }
        pos = tag->end;
    }
    return std::nullopt;
}

// The root's side `name` as the rasteriser takes it: its own length, or the viewBox's side
// (`fromViewBox`) when it is missing or zero. Nothing for a negative or unreadable length.
std::optional<float> RootSide(const std::vector<Attribute>& attributes, std::string_view name,
                              std::optional<float> fromViewBox) {
    const Attribute* a = Find(attributes, name);
    if (!a) return fromViewBox;
    auto v = Length(a->value);
    if (!v || *v < 0) return std::nullopt;
    if (*v == 0) return fromViewBox;
    return v;
}

// Whether the root says nothing but its size, its viewBox and attributes that cannot change with a
// narrower viewBox; those are appended to `kept` for the bands' roots.
bool OnlyRepeatableRootAttributes(const std::vector<Attribute>& attributes, std::string& kept) {
    for (const Attribute& a : attributes) {
        std::string_view n = a.name;
        if (n == "width" || n == "height" || n == "viewBox") continue;
        if (n == "xmlns" || n.starts_with("xmlns:") || n.starts_with("xml:") || n == "version" || n == "id" ||
            n == "baseProfile") {
            kept += ' ';
            kept += a.text;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

SvgDocument::SvgDocument(std::string source) : bytes(std::move(source)) {
    ReadRoot();
    if (bandable) IndexShapes();
}

void SvgDocument::ReadRoot() {
    const auto found = FindRoot(bytes);
    if (!found) return;
    const auto& [root, pos] = *found;
    auto attributes = ParseAttributes(root.attributes);
    if (!attributes) return;
    rootBegin = pos;
    rootEnd = root.end;

    // The rasteriser takes a missing or zero width or height from the viewBox.
    if (const Attribute* box = Find(*attributes, "viewBox")) {
        auto v = NumberList(box->value);
        if (v && v->size() == 4 && (*v)[2] > 0 && (*v)[3] > 0) {
            hasViewBox = true;
            viewX = (*v)[0], viewY = (*v)[1], viewW = (*v)[2], viewH = (*v)[3];
        }
    }
    const auto w = RootSide(*attributes, "width", hasViewBox ? std::optional<float>(viewW) : std::nullopt);
    const auto h = RootSide(*attributes, "height", hasViewBox ? std::optional<float>(viewH) : std::nullopt);
    if (!w || !h) return;
    declared = Vec2{*w, *h};

    // Bands repeat the root with a narrower viewBox, which is only the same picture when the viewBox maps
    // to the declared size by one scale and the root says nothing else that could change with it.
    if (root.selfClosing || !OnlyRepeatableRootAttributes(*attributes, rootAttributes)) return;
    if (hasViewBox) {
        float sx = *w / viewW, sy = *h / viewH;
        if (std::abs(sx - sy) > 1e-5f * std::max(sx, sy)) return;
        unitScale = sy;
    }
    bandable = true;
}

void SvgDocument::IndexShapes() {
    std::string_view s = bytes;
    std::size_t pos = rootEnd;
    int depth = 0;  // 0: directly under the root
    std::vector<Shape> found;
    bool prunable = true;
    while ((pos = s.find('<', pos)) != npos) {
        auto tag = ReadTag(s, pos);
        if (!tag) {
            // Markup the rasteriser may read in its own way: no bands at all.
            bandable = false;
            return;
        }
        if (tag->kind == Tag::Kind::End) {
            if (--depth < 0) break;  // the root's end
        } else if (tag->kind == Tag::Kind::Start) {
            // Styles and references could reach shapes from elsewhere; then every shape is kept.
            if (tag->name == "style" || tag->name == "use") prunable = false;
            if (!tag->selfClosing) {
                ++depth;
            } else if (depth == 0) {
                auto attributes = ParseAttributes(tag->attributes);
                std::optional<Extent> extent;
                if (attributes) extent = ShapeExtent(tag->name, *attributes);
                if (extent)
                    found.push_back({pos, tag->end, (extent->top - viewY) * unitScale,
                                     (extent->bottom - viewY) * unitScale});
            }
        }
        pos = tag->end;
    }
    if (prunable) shapes = std::move(found);
}

std::string SvgDocument::Band(float top, float height, float margin) const {
    std::string out;
    out.reserve(bytes.size());
    out.append(bytes, 0, rootBegin);
    out += "<svg";
    out += rootAttributes;
    out += " width=\"";
    AppendNumber(out, declared ? declared->x : 0);
    out += "\" height=\"";
    AppendNumber(out, height);
    out += "\" viewBox=\"";
    AppendNumber(out, hasViewBox ? viewX : 0);
    out += ' ';
    AppendNumber(out, hasViewBox ? viewY + top / unitScale : top);
    out += ' ';
    AppendNumber(out, hasViewBox ? viewW : (declared ? declared->x : 0));
    out += ' ';
    AppendNumber(out, hasViewBox ? height / unitScale : height);
    out += "\">";
    std::size_t at = rootEnd;
    const float bottom = top + height;
    for (const Shape& shape : shapes) {
        if (shape.bottom + margin > top && shape.top - margin < bottom) continue;
        out.append(bytes, at, shape.begin - at);
        at = shape.end;
    }
    out.append(bytes, at, std::string::npos);
    return out;
}

}  // namespace engine
