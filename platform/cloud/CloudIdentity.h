// The anonymous identity the services issued to this device, kept in a file of its own beside (never
// inside) the app's settings. The token is a secret: it is written only to that owner-only file and
// never to the log.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct CloudIdentity {
    // An identity file holds a hundred-odd bytes; anything much larger is not one.
    static constexpr std::size_t maxFileBytes = 4096;

    std::string playerId;
    std::string token;

    // An identity read back from its file; none when the file is missing or not a well-formed identity,
    // and none, logged, when something other than a regular file of at most maxFileBytes is there.
    static std::optional<CloudIdentity> Load(const std::filesystem::path& file);
    [[nodiscard]] bool Save(const std::filesystem::path& file) const;
    // True when both parts have the form the services issue (hex digits of the right length).
    bool IsWellFormed() const;
};

}  // namespace engine
