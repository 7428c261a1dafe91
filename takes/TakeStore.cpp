/*
 * Keeps recorded takes as files in one folder, where the extension tells a journal still open from
 * a finished take. NewJournal picks a free path, Keep loads what was written there and saves it
 * under the same stem as a take, and List reads the finished ones back. No index is held in
 * memory: each query scans the folder again, so the files are the only state the methods share.
 */
#include "takes/TakeStore.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "takes/TakeMidi.h"
#include "takes/TakeRenderer.h"

namespace {

// A failed creation is not reported here: the path comes back regardless, and the trouble shows
// when something reads or writes there.
std::filesystem::path Made(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::vector<std::filesystem::path> FilesEnding(const std::string& extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // An unreadable folder gives the end iterator and so an empty list. The scan does not go into
    // subfolders, which keeps exports out.
    for (const auto& entry : std::filesystem::directory_iterator(TakeStore::Folder(), ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == extension) files.push_back(entry.path());
    // Directory iteration has no defined order, and both List and OpenJournals rely on name order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::filesystem::path TakeStore::Folder() {
    return Made(engine::UserDataFolder() / "takes");
}

std::filesystem::path TakeStore::ExportFolder() {
    return Made(Folder() / "exports");
}

std::vector<Take> TakeStore::List() {
    std::vector<Take> takes;
    for (const auto& file : FilesEnding(".take")) {
        auto take = Take::Load(file);
        if (take)
            takes.push_back(std::move(take.Value()));
        else
            engine::LogError("takes: " + take.ErrorText());
    }
    // File names are stamps of their start: the newest last in name order.
    std::reverse(takes.begin(), takes.end());
    return takes;
}

std::vector<std::filesystem::path> TakeStore::OpenJournals() {
    return FilesEnding(".journal");
}

std::filesystem::path TakeStore::NewJournal() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // UTC keeps the stamps in time order when local clocks change for daylight saving.
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::filesystem::path folder = Folder();
    // Both extensions are checked because Keep reuses the stem: a journal sharing one with a
    // finished take would be saved over it. A second start in the same second gets "-1", the next
    // "-2". Nothing is created here, only a path chosen.
    for (int n = 0;; ++n) {
        const std::string base = n == 0 ? stamp : std::string(stamp) + "-" + std::to_string(n);
        std::error_code ec;
        if (!std::filesystem::exists(folder / (base + ".journal"), ec) &&
            !std::filesystem::exists(folder / (base + ".take"), ec))
            return folder / (base + ".journal");
    }
}

std::string TakeStore::NextName() {
    int highest = 0;
    for (const Take& take : List())
        if (take.name.starts_with("Take ")) {
            // stoi throws when no number follows or it is out of range; such names simply don't
            // count.
            try {
                highest = std::max(highest, std::stoi(take.name.substr(5)));
            } catch (...) {
            }
        }
    // With "Take 2", "Take 7" and "Intro" the highest is 7 and the count 3, giving "Take 8"; five
    // takes all renamed give "Take 6".
    return "Take " + std::to_string(std::max<size_t>(highest, List().size()) + 1);
}

engine::Result<Take> TakeStore::Keep(const std::filesystem::path& journal) {
    auto take = Take::Load(journal);
    if (!take) return engine::Error{take.ErrorText()};
    std::error_code ec;
    if (take->hits.empty()) {
        std::filesystem::remove(journal, ec);
        return engine::Error{"the take holds no hits"};
    }
    take->finished = true;
    take->file = std::filesystem::path(journal).replace_extension(".take");
    if (auto saved = take->Save(); !saved) return engine::Error{saved.ErrorText()};
    // Only after a successful save: if saving fails, the journal stays and OpenJournals still
    // lists it.
    std::filesystem::remove(journal, ec);
    return take;
}

void TakeStore::Discard(const std::filesystem::path& journal) {
    std::error_code ec;
    std::filesystem::remove(journal, ec);
}

engine::Result<void> TakeStore::Rename(Take& take, const std::string& name) {
    std::string clean;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    if (clean.empty()) return engine::Error{"a take needs a name"};
    const std::string before = take.name;
    take.name = clean.substr(0, 64);
    auto saved = take.Save();
    // Puts the old name back so that the caller's take does not show a name that was not saved.
    if (!saved) take.name = before;
    return saved;
}

void TakeStore::Delete(const Take& take) {
    std::error_code ec;
    std::filesystem::remove(take.file, ec);
}

std::string TakeStore::SafeFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Dots and slashes become '_' too, so a name cannot lead out of the export folder: "../Mix
        // 1" becomes "___Mix 1". The unsigned value is needed because isalnum is undefined for
        // negative chars.
        out += std::isalnum(u) || c == ' ' || c == '-' || c == '_' ? c : '_';
    }
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out.empty() ? "take" : out.substr(0, 64);
}

engine::Result<std::filesystem::path> TakeStore::Export(const Take& take, bool reverb) {
    const std::filesystem::path base = ExportFolder() / SafeFileName(take.name);
    std::filesystem::path midi = base;
    midi += ".mid";
    std::filesystem::path wav = base;
    wav += ".wav";
    if (auto written = engine::WriteMidiFile(midi, TakeToMidi(take)); !written)
        return engine::Error{written.ErrorText()};
    if (auto rendered =
            TakeRenderer::RenderToFile(take.hits, take.length, take.rate, {reverb, Globals::LagOpt}, wav);
        !rendered)
        return engine::Error{rendered.ErrorText()};
    return midi;
}
