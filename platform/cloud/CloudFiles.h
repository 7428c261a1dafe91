// The cloud client's small files: read whole, written whole through a temporary file and a rename, so a
// crash leaves the old file or the new one, and created readable only by the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Result.h"

namespace engine {

// The file's contents when it is a regular file of at most `maxBytes`; nothing when it is missing. The
// error says why it is refused when something else is there (a pipe or a device, which would block or
// never end, a folder), it is larger than the bound or it cannot be read; reading never blocks on what
// it finds.
[[nodiscard]] Result<std::optional<std::string>> ReadWholeFile(const std::filesystem::path& file,
                                                               std::size_t maxBytes);
// Makes the folder (owner-only) if needed. False when the file could not be written. A durable write
// reaches the disk before the rename; others may be lost in a crash (never half-written).
[[nodiscard]] bool WritePrivateFile(const std::filesystem::path& file, std::string_view contents,
                                    bool durable = true);
// Adds to the end of the file, made owner-only if it is new. False, without blocking, when the path
// names something other than a regular file.
[[nodiscard]] bool AppendPrivateFile(const std::filesystem::path& file, std::string_view contents);

}  // namespace engine
