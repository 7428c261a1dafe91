#include "platform/cloud/CloudFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Closes the descriptor when the read is over, however it ends.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd(fd) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

// Reads a regular file looked at as `size` bytes to one byte past the bound, in case it grew since.
Result<std::string> ReadToBound(int fd, std::size_t size, std::size_t maxBytes) {
    std::string read(size + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == read.size()) {
            if (read.size() > maxBytes) break;
            read.resize(std::min(read.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, read.data() + got, read.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error{std::string("it cannot be read: ") + std::strerror(errno)};
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return Error{"it grew over the limit of " + std::to_string(maxBytes) + " bytes"};
    read.resize(got);
    return read;
}

}  // namespace

Result<std::optional<std::string>> ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // Not blocking: opening a pipe for reading would wait for a writer that never comes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return Error{std::string("it cannot be opened: ") + std::strerror(errno)};
    }
    const OpenFile opened(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Error{std::string("it cannot be looked at: ") + std::strerror(errno)};
    if (!S_ISREG(info.st_mode))
        return Error{S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file"};
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return Error{"it is " + std::to_string(info.st_size) + " bytes, over the limit of " +
                     std::to_string(maxBytes)};
    auto text = ReadToBound(fd, static_cast<std::size_t>(info.st_size), maxBytes);
    if (!text) return Error{text.ErrorText()};
    return std::optional(std::move(text.Value()));
}

namespace {

bool MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // An empty parent means a bare file name, with nothing to make. A folder that already exists
    // keeps its rights.
    if (folder.empty() || std::filesystem::exists(folder, error)) return true;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return true;
}

bool WriteAll(int fd, std::string_view contents) {
    std::size_t written = 0;
    // write may take fewer bytes than asked: if 6 of 10 go out, the next call sends the remaining
    // 4.
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool AppendPrivateFile(const std::filesystem::path& file, std::string_view contents) {
    if (!MakePrivateFolder(file.parent_path())) return false;
    // Not blocking, and only onto a regular file: a pipe would wait for a reader that never comes.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool ok = WriteAll(fd, contents);
    return ::close(fd) == 0 && ok;
}

bool WritePrivateFile(const std::filesystem::path& file, std::string_view contents, bool durable) {
    if (!MakePrivateFolder(file.parent_path())) return false;
    // Beside the target, because rename can replace a file in one step only within the same
    // filesystem.
    const auto temporary = file.string() + ".new";
    // Created with owner-only rights from the first byte: the identity file holds a secret.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, contents);
    if (durable) ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace engine
