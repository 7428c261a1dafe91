#include "platform/cloud/CloudFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes,
                                         std::string& refused) {
    refused.clear();
    // Not blocking: opening a pipe for reading would wait for a writer that never comes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) refused = std::string("it cannot be opened: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        refused = std::string("it cannot be looked at: ") + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        refused = S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        refused =
            "it is " + std::to_string(info.st_size) + " bytes, over the limit of " + std::to_string(maxBytes);
    } else {
        // Read to one byte past the bound, in case the file grew since it was looked at.
        std::string read(static_cast<std::size_t>(info.st_size) + 1, '\0');
        std::size_t got = 0;
        for (;;) {
            if (got == read.size()) {
                if (read.size() > maxBytes) break;
                read.resize(std::min(read.size() * 2, maxBytes + 1));
            }
            const ssize_t n = ::read(fd, read.data() + got, read.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                refused = std::string("it cannot be read: ") + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (refused.empty() && got > maxBytes)
            refused = "it grew over the limit of " + std::to_string(maxBytes) + " bytes";
        if (refused.empty()) {
            read.resize(got);
            text = std::move(read);
        }
    }
    ::close(fd);
    return text;
}

namespace {

bool MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return true;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return true;
}

bool WriteAll(int fd, std::string_view contents) {
    std::size_t written = 0;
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
