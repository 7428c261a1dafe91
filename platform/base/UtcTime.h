// The current time as the stored files and the services protocol write it.
#pragma once

#include <string>

namespace engine {

// Now, in UTC, as ISO 8601 to the second: "2027-01-03T09:58:00Z". Any thread.
std::string UtcNowText();

}  // namespace engine
