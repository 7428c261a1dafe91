#include "platform/base/AssetFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/base/Paths.h"

namespace engine {
namespace {

// True when `inner` is `outer` or lies below it; both canonical.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin();
    // Whole path components are compared, not characters, so /data/assets2 is not taken to lie
    // within /data/assets.
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
        // The end test must come first: `inner` may be the shorter path, and its end iterator
        // cannot be read.
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// The asset root with its links followed, worked out again only when the root is changed.
std::filesystem::path CanonicalAssetRoot(std::error_code& error) {
    struct Known {
        std::mutex mutex;
        std::filesystem::path root, canonical;
    };
    static Known* const known = new Known();  // never freed: files are checked from any thread until exit
    const std::filesystem::path& root = AssetRoot();
    std::lock_guard lock(known->mutex);
    if (known->canonical.empty() || known->root != root) {
        auto canonical = std::filesystem::canonical(root, error);
        if (error) return {};
        known->root = root;
        known->canonical = std::move(canonical);
    }
    return known->canonical;
}

// Whether `file` names a path below the asset root without a link or a dot on the way, each step looked
// at without following links: then it lies where it is named, inside the root, and no path needs to be
// resolved. False when that cannot be told so simply (the caller resolves the whole path then).
bool PlainlyInsideRoot(const std::filesystem::path& file) {
    const std::filesystem::path& root = AssetRoot();
    if (root.empty()) return false;
    auto step = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++step) {
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
        if (step == file.end() || *step != *r) return false;
    }
    if (step == file.end()) return false;
    std::filesystem::path walked = root;
    for (; step != file.end(); ++step) {
        if (step->empty() || *step == "." || *step == "..") return false;
        walked /= *step;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(walked, error);
        if (error || std::filesystem::is_symlink(status)) return false;
    }
    return true;
}

// The problem with the file, or empty with its size.
std::string Problem(const std::filesystem::path& file, std::uintmax_t maxBytes, AssetPlace place,
                    std::uintmax_t& size) {
    if (file.empty()) return "is not a path inside the asset folder";
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return "not found";
        return "cannot be reached: " + error.message();
    }
    if (!std::filesystem::exists(status)) return "not found";
    if (std::filesystem::is_directory(status)) return "is a folder, not a file";
    if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
    if (place == AssetPlace::InsideAssets && !PlainlyInsideRoot(file)) {
        const auto real = std::filesystem::canonical(file, error);
        if (error) return "cannot be reached: " + error.message();
        const auto root = CanonicalAssetRoot(error);
        if (error) return "the asset folder cannot be reached: " + error.message();
        if (!IsWithin(real, root)) return "is a link that leads out of the asset folder";
    }
    size = std::filesystem::file_size(file, error);
    if (error) return "cannot be reached: " + error.message();
    if (size > maxBytes)
        return "is " + std::to_string(size) + " bytes, over the limit of " + std::to_string(maxBytes);
    return {};
}

}  // namespace

std::string AssetFileProblem(const std::filesystem::path& file, std::uintmax_t maxBytes, AssetPlace place) {
    std::uintmax_t size = 0;
    return Problem(file, maxBytes, place, size);
}

Result<std::string> ReadAssetFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                  AssetPlace place) {
    std::uintmax_t size = 0;
    if (std::string problem = Problem(file, maxBytes, place, size); !problem.empty()) return Error{problem};
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{"cannot be read"};
    // The size checked is all that is read, even if the file grew since.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that has shrunk since the check sets only the eof and fail bits, which is no error
    // here; the resize below then drops the unread tail.
    if (in.bad()) return Error{"cannot be read"};
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

int JsonNestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth is raised before the comparison, so the bracket just opened counts:
            // {"a":[1,[2]]} gives 3, and text without brackets gives 0.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace engine
