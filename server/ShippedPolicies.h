// The policy documents that ship with the server (server/policies/), built into the program, so that a
// data folder without policies/ of its own still serves them.
#pragma once

#include <optional>
#include <string_view>

namespace services_server {

// The shipped document of that file name, if there is one.
std::optional<std::string_view> ShippedPolicy(std::string_view name);

}  // namespace services_server
