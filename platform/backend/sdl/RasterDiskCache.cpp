// The raster cache's files: a fixed header with the key and checksums, then the pixels row by row.
#include "platform/backend/sdl/RasterDiskCache.h"

#include <SDL_image.h>
#include <SDL_surface.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/base/ContentHash.h"

namespace engine {
namespace {

// Keeps finished rasters as files in one folder, so a later lookup can load pixels instead of
// rasterising again. Write packs the rows, puts a checksummed header before them and renames a
// finished temporary file into place. Holds and Read find the file by its key, and both delete an
// entry whose header does not fit; Read also verifies the pixels. Their refreshed modification
// times give TrimLocked its order of eviction. An empty folder path turns lookups and writes off.
// The counters are atomic, while the running size of the folder changes under trimMutex.
constexpr char Magic[8] = {'P', 'V', 'R', 'A', 'S', 'T', 'E', 'R'};
// Bumped whenever the format or the way rasters are made changes.
constexpr std::uint32_t FormatVersion = 1;
// Both seeds are part of the file format: with another value, entries already on disk fail their
// checksum and are deleted when next looked up.
constexpr std::uint64_t PixelSeed = 0x9d3c5a1e2b4f6071ull;
constexpr std::uint64_t HeaderSeed = 0x51f0e2d3c4b5a697ull;

// Written and read as raw memory, so the order and widths of the fields are the file format. The
// fields fall on their natural alignment without padding: 64 bytes up to headerChecksum, 72 in
// all. A change here needs a new FormatVersion.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t imageLibrary;  // SDL_image's version: another rasteriser may draw other pixels
    std::uint64_t contentHash;
    std::uint64_t contentBytes;
    std::int32_t drawnW, drawnH, maxTextureSize;
    std::int32_t w, h;
    std::uint32_t pixelFormat;
    std::uint64_t pixelChecksum;
    std::uint64_t headerChecksum;  // of everything above
};

// Packs the version into one number, so 2.6.3 gives 0x020603. It asks the library linked at run
// time, not the headers, so replacing the shared library also retires old entries.
std::uint32_t ImageLibraryVersion() {
    const SDL_version* v = IMG_Linked_Version();
    return v ? (static_cast<std::uint32_t>(v->major) << 16) | (static_cast<std::uint32_t>(v->minor) << 8) |
                   v->patch
             : 0;
}

// Hashes the bytes before headerChecksum, pixelChecksum among them, so the other fields must be
// final before this is called.
std::uint64_t HeaderChecksum(const Header& h) {
    return ContentHash(&h, offsetof(Header, headerChecksum), HeaderSeed);
}

// Fills sixteen digits from the right, keeping leading zeros: 0x1f becomes 000000000000001f. The
// fixed width gives file names a uniform first part.
std::string Hex(std::uint64_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
    return out;
}

// Reads an entry's header and checks it, and the entry's length, against the key and the size.
bool HeaderFits(std::ifstream& in, const std::filesystem::path& file, const RasterDiskCache::Key& key, int w,
                int h, Header& header) {
    const std::size_t pixelBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // The length comes first, so a truncated or overlong file is refused before its contents are
    // looked at: a 100 by 50 raster needs 72 + 20000 = 20072 bytes. The pixel format must be a
    // 32-bit one because the sizes here count four bytes a pixel. On success the stream stands at
    // the first pixel, where Read continues.
    if (error || size != sizeof(Header) + pixelBytes ||
        !in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.magic, Magic, sizeof Magic) != 0 || header.version != FormatVersion ||
        header.headerChecksum != HeaderChecksum(header) || header.imageLibrary != ImageLibraryVersion() ||
        header.contentHash != key.contentHash || header.contentBytes != key.contentBytes ||
        header.drawnW != key.drawnW || header.drawnH != key.drawnH ||
        header.maxTextureSize != key.maxTextureSize || header.w != w || header.h != h ||
        SDL_BITSPERPIXEL(header.pixelFormat) != 32 || SDL_ISPIXELFORMAT_INDEXED(header.pixelFormat)) {
        return false;
    }
    return true;
}

}  // namespace

RasterDiskCache::RasterDiskCache(std::filesystem::path folder, std::uint64_t maxBytes)
    : folder(std::move(folder)), maxBytes(maxBytes) {}

// A variable that is set but empty counts as unset. With neither available the path is empty,
// which the other methods take as a disabled cache.
std::filesystem::path RasterDiskCache::DefaultFolder() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".cache";
    else
        return {};
    return base / "pulvano" / "rasters";
}

// The name carries the key but not the raster's own w and h. A lookup expecting another size
// therefore opens the same file and HeaderFits refuses it.
std::filesystem::path RasterDiskCache::EntryPath(const Key& key) const {
    return folder /
           (Hex(key.contentHash) + "-" + std::to_string(key.contentBytes) + "-" + std::to_string(key.drawnW) +
            "x" + std::to_string(key.drawnH) + "-" + std::to_string(key.maxTextureSize) + ".raster");
}

// Deleting the entry makes room for a fresh one and spares later lookups the same failed check. A
// failed removal is ignored, since the entry would just be refused again.
void RasterDiskCache::Refuse(const std::filesystem::path& file) {
    refused.fetch_add(1, std::memory_order_relaxed);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// Checks header and length without reading the pixels, so it is cheap, but a later Read can still
// refuse the entry over its pixel checksum. It counts neither a hit nor a miss; only a refusal
// shows in the counters.
bool RasterDiskCache::Holds(const Key& key, int w, int h) {
    if (folder.empty() || w <= 0 || h <= 0) return false;
    const std::filesystem::path file = EntryPath(key);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    Header header{};
    if (HeaderFits(in, file, key, w, h, header)) {
        // Wanted: the bound deletes the entries used longest ago first.
        std::error_code error;
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), error);
        return true;
    }
    in.close();
    Refuse(file);
    return false;
}

SurfacePtr RasterDiskCache::Read(const Key& key, int w, int h) {
    if (folder.empty() || w <= 0 || h <= 0) return nullptr;
    const std::filesystem::path file = EntryPath(key);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        misses.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    Header header{};
    const std::size_t pixelBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (!HeaderFits(in, file, key, w, h, header)) {
        in.close();
        Refuse(file);
        return nullptr;
    }
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, header.pixelFormat));
    // No surface says nothing about the file, so the entry stays and no counter moves.
    if (!surface) return nullptr;
    bool ok = true;
    // The file holds rows without gaps. When the surface's pitch is also w * 4, one read fills it;
    // otherwise each row is read to its own start, leaving the padding alone.
    if (surface->pitch == w * 4) {
        ok = static_cast<bool>(
            in.read(static_cast<char*>(surface->pixels), static_cast<std::streamsize>(pixelBytes)));
    } else {
        for (int y = 0; y < h && ok; ++y)
            ok = static_cast<bool>(
                in.read(static_cast<char*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                        static_cast<std::streamsize>(w) * 4));
    }
    std::uint64_t checksum = 0;
    if (ok) {
        if (surface->pitch == w * 4) {
            checksum = ContentHash(surface->pixels, pixelBytes, PixelSeed);
        } else {
            // The checksum was made over packed rows, so padding must be left out here too or a
            // good entry would not match.
            std::vector<unsigned char> rows(pixelBytes);
            for (int y = 0; y < h; ++y)
                std::memcpy(rows.data() + static_cast<std::size_t>(y) * w * 4,
                            static_cast<const unsigned char*>(surface->pixels) +
                                static_cast<std::ptrdiff_t>(y) * surface->pitch,
                            static_cast<std::size_t>(w) * 4);
            checksum = ContentHash(rows.data(), pixelBytes, PixelSeed);
        }
    }
    in.close();
    if (!ok || checksum != header.pixelChecksum) {
        Refuse(file);
        return nullptr;
    }
    // Used now: the bound deletes the entries used longest ago first.
    std::error_code error;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), error);
    hits.fetch_add(1, std::memory_order_relaxed);
    return surface;
}

// The raster's rows are copied as they are and labelled with pixelFormat; nothing is converted, so
// the caller must pass the format the bytes really have.
bool RasterDiskCache::Write(const Key& key, const SDL_Surface& raster, std::uint32_t pixelFormat) {
    if (folder.empty() || raster.w <= 0 || raster.h <= 0 || SDL_BYTESPERPIXEL(pixelFormat) != 4 ||
        raster.pitch < raster.w * 4)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(raster.w) * 4;
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(raster.h);
    std::vector<unsigned char> pixels(pixelBytes);
    for (int y = 0; y < raster.h; ++y)
        std::memcpy(
            pixels.data() + static_cast<std::size_t>(y) * rowBytes,
            static_cast<const unsigned char*>(raster.pixels) + static_cast<std::ptrdiff_t>(y) * raster.pitch,
            rowBytes);
    Header header{};
    std::memcpy(header.magic, Magic, sizeof Magic);
    header.version = FormatVersion;
    header.imageLibrary = ImageLibraryVersion();
    header.contentHash = key.contentHash;
    header.contentBytes = key.contentBytes;
    header.drawnW = key.drawnW;
    header.drawnH = key.drawnH;
    header.maxTextureSize = key.maxTextureSize;
    header.w = raster.w;
    header.h = raster.h;
    header.pixelFormat = pixelFormat;
    header.pixelChecksum = ContentHash(pixels.data(), pixelBytes, PixelSeed);
    // Comes last, because it covers all the fields set above.
    header.headerChecksum = HeaderChecksum(header);

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    const std::filesystem::path file = EntryPath(key);
    std::filesystem::path temporary = file;
    // The process id and the counter keep simultaneous writers out of each other's temporary file,
    // even for the same key.
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(tempCounter.fetch_add(1, std::memory_order_relaxed));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixelBytes));
        // Closing flushes the buffered bytes, so a full disk may show only now; the stream is
        // tested after it.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // Both names lie in the same folder, so the rename replaces an older entry in one step and a
    // reader never meets a half-written one.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    written.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(trimMutex);
    // Until the first listing bytesOnDisk is unknown, and that listing will find the new file
    // itself.
    if (sized) bytesOnDisk += sizeof header + pixelBytes;
    TrimLocked();
    return true;
}

// Called with trimMutex held. The first call lists the folder whatever its size; later ones do so
// only once the running total exceeds the bound, and the listing then replaces that total.
void RasterDiskCache::TrimLocked() {
    struct Entry {
        std::filesystem::path path;
        std::filesystem::file_time_type used;
        std::uint64_t bytes;
    };
    if (sized && bytesOnDisk <= maxBytes) return;
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        const bool entry = path.extension() == ".raster";
        const bool leftover = name.find(".raster.tmp-") != std::string::npos;
        if (!entry && !leftover) continue;
        // A file may vanish between being listed and being queried. It is skipped, and the
        // increment sets the error anew, so one such file does not end the loop.
        const auto bytes = it->file_size(error);
        if (error) continue;
        const auto used = it->last_write_time(error);
        if (error) continue;
        if (leftover) {
            // A write that never finished (the process ended during it), over an hour ago.
            if (std::filesystem::file_time_type::clock::now() - used > std::chrono::hours(1))
                std::filesystem::remove(path, error);
            continue;
        }
        entries.push_back({path, used, bytes});
        total += bytes;
    }
    sized = true;
    bytesOnDisk = total;
    if (total <= maxBytes) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    // Down to three quarters of the bound, so that the next few writes do not each list the folder.
    for (const Entry& e : entries) {
        // With a bound of 400 the goal is 300: from 420 in entries of 50, three go, leaving 270.
        if (bytesOnDisk <= maxBytes / 4 * 3) break;
        if (std::filesystem::remove(e.path, error)) {
            bytesOnDisk -= e.bytes;
            evicted.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

// Each counter is loaded on its own, so figures taken during other threads' work may not belong to
// a single moment.
RasterDiskCache::Counters RasterDiskCache::Stats() const {
    return {hits.load(), misses.load(), refused.load(), written.load(), evicted.load()};
}

}  // namespace engine
