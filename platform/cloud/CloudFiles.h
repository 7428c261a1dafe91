// The cloud client's small files: read whole, written whole through a temporary file and a rename, so a
// crash leaves the old file or the new one, and created readable only by the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
// Makes the folder (owner-only) if needed. False when the file could not be written. A durable write
// reaches the disk before the rename; others may be lost in a crash (never half-written).
[[nodiscard]] bool WritePrivateFile(const std::filesystem::path& file, std::string_view contents,
                                    bool durable = true);
// Adds to the end of the file, made owner-only if it is new.
[[nodiscard]] bool AppendPrivateFile(const std::filesystem::path& file, std::string_view contents);

}  // namespace engine
