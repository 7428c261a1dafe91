// Where tests write their files: one folder per area under PULVANO_TEST_TMP, which CTest sets to the
// build's test-tmp folder, or under the system's temporary folder when the variable is unset or empty.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// PULVANO_TEST_TMP/area (the system's temporary folder for an unset or empty variable), not yet made.
inline std::filesystem::path ScratchRoot(const std::string& area) {
    const char* given = std::getenv("PULVANO_TEST_TMP");
    std::filesystem::path base =
        given && *given ? std::filesystem::path(given) : std::filesystem::temp_directory_path();
    return base / area;
}

// An empty folder ScratchRoot(area)/name, whatever an earlier run left there. A '/' in the name (as
// parameterised tests' names hold) becomes '_', so that each name is one folder.
inline std::filesystem::path FreshScratchFolder(const std::string& area, std::string name) {
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path folder = ScratchRoot(area) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace testsupport
