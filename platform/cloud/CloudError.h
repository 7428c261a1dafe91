// The error an awaited cloud operation raises when it fails (initialisation, sign-in). It ends the
// routine that awaited it, which the scheduler logs as an unhandled error.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class CloudError : public std::runtime_error {
public:
    explicit CloudError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
