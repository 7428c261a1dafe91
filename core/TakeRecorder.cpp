/*
 * Matches tagged plays to the mixer's reports and turns them into the hits of a take. A Tap stores
 * the pad under a fresh tag before its sound starts; Collect later looks up each reported tag and
 * passes the match to Place, which makes the frame relative to the take's origin. After a count-in
 * the origin is -1 until the metronome's report arrives, and hits reported before then wait in
 * placedEarly. Start and Stop both replace the shared State whole, carrying over only nextTag.
 */
#include "core/TakeRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/mixer/Mixer.h"

TakeRecorder::State& TakeRecorder::state() {
    static State s;
    return s;
}

// Zero stands for no tag, so the counter skips it when it wraps: after 4294967295 comes 1.
uint32_t TakeRecorder::NewTag() {
    State& s = state();
    if (s.nextTag == 0) s.nextTag = 1;
    return s.nextTag++;
}

TakeRecorder::Tap::Tap(const engine::Transport& transport, Globals::DrumSet kit, std::string_view pad,
                       float gain)
    : transport(transport) {
    State& s = state();
    if (!s.active || playback > 0 || pad.empty()) return;
    // The velocity the gain came from, on the curve of VelocityGain: gain = (velocity / 127)².
    const int velocity =
        std::clamp(static_cast<int>(std::lround(127.0 * std::sqrt(std::max(0.0f, gain)))), 1, 127);
    const uint32_t tag = NewTag();
    // A gain of 0.25 gives 127 × 0.5 = 63.5, stored as 64; a gain of 0 is raised to 1, the lowest
    // velocity a take file may hold.
    s.pending[tag] = Pending{kit, std::string(pad), velocity, transport.FramesMixed()};
    transport.SetPlayTag(tag);
    tagged = true;
}

// A Tap that set no tag leaves the mixer's tag alone.
TakeRecorder::Tap::~Tap() {
    if (tagged) transport.SetPlayTag(0);
}

void TakeRecorder::Start(Take take, int64_t origin, const std::filesystem::path& journal) {
    starts++;
    State& s = state();
    const uint32_t tag = s.nextTag;
    // This also closes a journal still open and forgets the previous take's pending plays.
    s = State{};
    s.nextTag = tag;  // never reused, so a late report of an old play cannot pass for a new one
    s.active = true;
    s.take = std::move(take);
    s.take.hits.clear();
    s.take.finished = false;
    s.origin = origin;
    s.journalPath = journal;
    OpenJournal();
}

void TakeRecorder::StartAfterCountIn(Take take, uint32_t metronomeTag, int countInBeats,
                                     const std::filesystem::path& journal) {
    // Start resets the state, so the count-in fields must be set after it. With origin -1 no
    // journal is opened yet; Collect does that.
    Start(std::move(take), -1, {});
    State& s = state();
    s.countInTag = metronomeTag;
    s.countInBeats = countInBeats;
    s.journalPath = journal;
}

void TakeRecorder::OpenJournal() {
    State& s = state();
    if (s.journalPath.empty() || s.origin < 0) return;
    s.journal.reset(std::fopen(s.journalPath.c_str(), "wb"));
    if (!s.journal) {
        engine::LogError("takes: cannot write the journal \"" + s.journalPath.string() +
                         "\"; the take is kept only in memory");
        return;
    }
    const std::string header = s.take.HeaderText();
    std::fwrite(header.data(), 1, header.size(), s.journal.get());
    std::fflush(s.journal.get());
}

void TakeRecorder::Place(int64_t frame, Pending hit) {
    State& s = state();
    if (s.origin < 0) {
        s.placedEarly.emplace_back(frame, std::move(hit));
        return;
    }
    // Struck during the count-in: not part of the take.
    if (frame < s.origin) return;
    // With origin 48000, a sound at 72000 becomes frame 24000.
    TakeHit placed{frame - s.origin, hit.kit, std::move(hit.pad), hit.velocity};
    if (s.journal) {
        const std::string line = Take::HitLine(placed);
        std::fwrite(line.data(), 1, line.size(), s.journal.get());
    }
    s.take.hits.push_back(std::move(placed));
}

void TakeRecorder::Collect(const engine::Transport& transport) {
    State& s = state();
    if (!s.active) return;
    const size_t before = s.take.hits.size();
    engine::VoicePlacement placement;
    while (transport.PopPlacement(placement)) {
        if (placement.tag == s.countInTag && s.countInTag != 0) {
            s.origin = engine::Mixer::BeatFrame(placement.frame, s.countInBeats, s.take.rate, s.take.tempo);
            s.countInTag = 0;
            // The origin must be set and the journal open before the early hits go through Place
            // again, or they would be queued once more or miss their journal lines.
            OpenJournal();
            auto early = std::move(s.placedEarly);
            s.placedEarly.clear();
            for (auto& [frame, hit] : early) Place(frame, std::move(hit));
            continue;
        }
        auto found = s.pending.find(placement.tag);
        if (found == s.pending.end()) continue;
        Pending hit = std::move(found->second);
        s.pending.erase(found);
        Place(placement.frame, std::move(hit));
    }
    // A play the mixer never started (refused, or its report lost) is forgotten after two seconds.
    const int64_t now = transport.FramesMixed();
    std::erase_if(s.pending,
                  [&](const auto& entry) { return now - entry.second.asked > 2 * int64_t{s.take.rate}; });
    // Hits arrive in the order they started; a report of an earlier start never comes later than one
    // block, but keep the take in time order whatever happens.
    if (s.take.hits.size() != before) {
        // Only this call's hits are sorted; their journal lines are already written in order of
        // arrival.
        std::stable_sort(s.take.hits.begin() + static_cast<long>(before), s.take.hits.end(),
                         [](const TakeHit& a, const TakeHit& b) { return a.frame < b.frame; });
        if (s.journal) std::fflush(s.journal.get());
    }
}

Take TakeRecorder::Stop(const engine::Transport& transport, int64_t end) {
    Collect(transport);
    State& s = state();
    Take take = std::move(s.take);
    const int64_t lastHit = take.hits.empty() ? 0 : take.hits.back().frame + 1;
    // The length reaches at least one frame past the last hit: origin 0, end 90000 and a last hit
    // at 95999 give 96000. If the origin never became known, the waiting hits are dropped and the
    // length is 0.
    take.length = std::max(s.origin >= 0 ? end - s.origin : 0, lastHit);
    take.finished = true;
    if (s.journal) take.file = s.journalPath;
    if (s.journal) {
        const std::string line = take.EndLine();
        std::fwrite(line.data(), 1, line.size(), s.journal.get());
        std::fflush(s.journal.get());
    }
    const uint32_t tag = s.nextTag;
    s = State{};
    s.nextTag = tag;
    return take;
}
