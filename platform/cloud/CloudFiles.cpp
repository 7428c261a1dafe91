/*
 * Reads files whole and writes them through POSIX descriptors, which lets the owner-only rights be
 * given as a file is created. Both writers make the parent folder first and then pass the bytes to
 * WriteAll. Replacement fills a temporary file that takes over the name only if the earlier steps
 * succeeded, while appending works in place. Failures are returned, not logged, so reporting them
 * is up to the caller.
 */
#include "platform/cloud/CloudFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, contents);
    // Closed even after a failed write, to give the descriptor back; a close error also counts as
    // failure.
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
