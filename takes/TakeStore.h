// Where takes live: $XDG_DATA_HOME/pulvano/takes (~/.local/share/pulvano/takes), one file a take
// ("<stamp>.take"), the journal of the take being played beside them ("<stamp>.journal"), and what is
// exported in its "exports" folder. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/Take.h"
#include "platform/base/Result.h"

class TakeStore {
public:
    // The folder (made when missing).
    static std::filesystem::path Folder();
    static std::filesystem::path ExportFolder();

    // The finished takes, newest first; files that cannot be read are logged and left out.
    static std::vector<Take> List();
    // Journals left by a take that never finished (the app was killed or crashed), oldest first.
    static std::vector<std::filesystem::path> OpenJournals();

    // A journal for a new take, named for this moment (never one that exists), and the take's name.
    static std::filesystem::path NewJournal();
    static std::string NextName();

    // Turns a journal into a finished take: its length from its own end (or a second after its last
    // hit), written whole as "<stamp>.take", the journal removed. A journal without hits is removed.
    [[nodiscard]] static engine::Result<Take> Keep(const std::filesystem::path& journal);
    static void Discard(const std::filesystem::path& journal);

    [[nodiscard]] static engine::Result<void> Rename(Take& take, const std::string& name);
    static void Delete(const Take& take);

    // Writes the take as "<name>.mid" and "<name>.wav" in the export folder (a name that is not a safe file
    // name is made one); returns the MIDI file's path.
    [[nodiscard]] static engine::Result<std::filesystem::path> Export(const Take& take, bool reverb);
    // A file name of the take's name: letters, digits, spaces, '-' and '_' kept, the rest '_'.
    static std::string SafeFileName(const std::string& name);
};
