// Which links the app hands to the system: web pages, mail addresses and the Amazon Appstore's app
// pages only. Links come from scene data and remote configuration, and a scheme such as file: or a
// custom handler could start programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// True for http:, https:, mailto: and amzn://apps/android? links without control characters or spaces.
// Any thread.
bool IsOpenableLink(std::string_view url);

// IsOpenableLink, with a refusal logged (the link made printable). Both backends' OpenUrl ask this first.
bool MayOpenLink(std::string_view url);

// The link as it may be written to the log: control characters become '?', so a link cannot forge lines.
std::string PrintableLink(std::string_view url);
// The file:// link of a local folder, its path made absolute and percent-encoded.
std::string FileLink(const std::filesystem::path& folder);

}  // namespace engine
