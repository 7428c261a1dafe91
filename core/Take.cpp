#include "core/Take.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

bool ParseWhole(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

// The text of a take's file up to its last whole line: a journal's last line may have been cut off by
// the crash that ended its take.
engine::Result<std::string> ReadWholeLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return engine::Error{"cannot read \"" + path.string() + "\""};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() != '\n')
        text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    return text;
}

// "hit FRAME KIT PAD VELOCITY", given what follows "hit ".
engine::Result<TakeHit> ReadHit(const std::string& value) {
    std::istringstream fields(value);
    std::string frame, kit, pad, velocity, extra;
    fields >> frame >> kit >> pad >> velocity;
    int64_t v = 0;
    TakeHit hit;
    auto set = Globals::FromStoredName(kit);
    if (!ParseWhole(frame, hit.frame) || hit.frame < 0 || !set || pad.empty() || !ParseWhole(velocity, v) ||
        v < 1 || v > 127 || (fields >> extra))
        return engine::Error{"a hit is \"hit FRAME KIT PAD VELOCITY\""};
    hit.kit = *set;
    hit.pad = pad;
    hit.velocity = static_cast<int>(v);
    return hit;
}

// "tempo", "beats", "rate" or "length" with its whole number; values out of their range are clamped.
engine::Result<void> ReadNumber(Take& take, const std::string& key, const std::string& value) {
    int64_t whole = 0;
    if (!ParseWhole(value, whole) || whole < 0 || whole > (int64_t{1} << 40))
        return engine::Error{"a number is wanted"};
    if (key == "tempo") take.tempo = static_cast<int>(std::clamp<int64_t>(whole, 20, 400));
    if (key == "beats") take.beats = static_cast<int>(std::clamp<int64_t>(whole, 1, 16));
    if (key == "rate") take.rate = static_cast<int>(std::clamp<int64_t>(whole, 8000, 192000));
    if (key == "length") {
        take.length = whole;
        take.finished = true;
    }
    return {};
}

// One line after the first: "KEY VALUE", a hit, or an empty line.
engine::Result<void> ReadLine(Take& take, const std::string& line) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "name") {
        take.name = value;
    } else if (key == "date") {
        take.date = value;
    } else if (key == "kit") {
        auto kit = Globals::FromStoredName(value);
        if (!kit) return engine::Error{"no kit is called \"" + value + "\""};
        take.kit = *kit;
    } else if (key == "tempo" || key == "beats" || key == "rate" || key == "length") {
        return ReadNumber(take, key, value);
    } else if (key == "hit") {
        auto hit = ReadHit(value);
        if (!hit) return engine::Error{hit.ErrorText()};
        take.hits.push_back(std::move(hit.Value()));
    } else if (!line.empty()) {
        return engine::Error{"\"" + key + "\" is not a line of a take"};
    }
    return {};
}

}  // namespace

std::string Take::HeaderText() const {
    std::ostringstream out;
    out << "pulvano-take 1\n"
        << "name " << name << "\n"
        << "date " << date << "\n"
        << "kit " << Globals::StoredName(kit) << "\n"
        << "tempo " << tempo << "\n"
        << "beats " << beats << "\n"
        << "rate " << rate << "\n";
    return out.str();
}

std::string Take::HitLine(const TakeHit& hit) {
    return "hit " + std::to_string(hit.frame) + " " + std::string(Globals::StoredName(hit.kit)) + " " +
           hit.pad + " " + std::to_string(hit.velocity) + "\n";
}

std::string Take::EndLine() const {
    return "length " + std::to_string(length) + "\n";
}

engine::Result<Take> Take::Load(const std::filesystem::path& path) {
    auto text = ReadWholeLines(path);
    if (!text) return engine::Error{text.ErrorText()};
    Take take;
    take.file = path;
    std::istringstream lines(text.Value());
    std::string line;
    int number = 0;
    auto bad = [&](const std::string& what) {
        return engine::Error{path.string() + ":" + std::to_string(number) + ": " + what};
    };
    while (std::getline(lines, line)) {
        ++number;
        if (number == 1) {
            if (line != "pulvano-take 1") return bad("not a take");
            continue;
        }
        if (auto read = ReadLine(take, line); !read) return bad(read.ErrorText());
    }
    if (number == 0) return engine::Error{path.string() + ": empty"};
    if (!take.finished) {
        // An open journal: the take ends a second after its last hit.
        take.length = take.hits.empty() ? 0 : take.hits.back().frame + take.rate;
    }
    return take;
}

engine::Result<void> Take::Save() const {
    std::string text = HeaderText();
    for (const TakeHit& hit : hits) text += HitLine(hit);
    text += EndLine();
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return engine::Error{"cannot write \"" + file.string() + "\""};
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) return engine::Error{"cannot write \"" + file.string() + "\": " + ec.message()};
    return {};
}

int64_t Take::MicrosPerQuarter() const {
    return (60'000'000 + tempo / 2) / std::max(1, tempo);
}

int64_t Take::TickOf(int64_t frame) const {
    // Through the tempo as the file holds it (whole microseconds a quarter note), so that a reader of the
    // file finds every hit at its frame's time, however long the take: ticks = frames / rate × 10⁶ /
    // microseconds × ticks a quarter, in whole numbers until the one rounding.
    const __int128 numerator = static_cast<__int128>(frame) * 1'000'000 * kTicksPerQuarter;
    const __int128 denominator = static_cast<__int128>(rate) * MicrosPerQuarter();
    return static_cast<int64_t>((numerator + denominator / 2) / denominator);
}
