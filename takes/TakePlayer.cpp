/*
 * Schedules a take's hits on the mixer's frame clock from one process-wide state. Play resets that
 * state and sets the starting frame, then each Step hands on the hits that fall within the lead.
 * Playback ends by Stop or when a Step finds the take over.
 */
#include "takes/TakePlayer.h"

#include <algorithm>

#include "core/TakeRecorder.h"
#include "kits/VelocityCurve.h"

TakePlayer::State& TakePlayer::state() {
    static State s;
    return s;
}

void TakePlayer::Play(const engine::Transport& transport, Take take, SampleOf sampleOf) {
    State& s = state();
    s = State{};
    s.take = std::move(take);
    s.sampleOf = std::move(sampleOf);
    // The first hit's place is ahead of what the mixer has reached by the lead, so it is never late.
    const int rate = std::max(1, transport.SampleRate());
    s.origin = transport.FramesMixed() + static_cast<int64_t>(kLeadSeconds * rate);
    s.playing = true;
    TakeRecorder::StartPlayback();
    Step(transport);
}

void TakePlayer::Stop() {
    // The take stays for Current; hits already handed on are not recalled here.
    state().playing = false;
}

double TakePlayer::Seconds(const engine::Transport& transport) {
    const State& s = state();
    if (!s.playing) return 0.0;
    const int rate = std::max(1, transport.SampleRate());
    return std::clamp(static_cast<double>(transport.FramesMixed() - s.origin) / rate, 0.0, s.take.Seconds());
}

void TakePlayer::Step(const engine::Transport& transport) {
    State& s = state();
    if (!s.playing) return;
    const int64_t now = transport.FramesMixed();
    const int rate = std::max(1, transport.SampleRate());
    // A take recorded at another rate is placed by its time.
    const double scale = static_cast<double>(rate) / std::max(1, s.take.rate);
    const int64_t horizon = now + static_cast<int64_t>(kLeadSeconds * rate);
    const TakeRecorder::PlaybackScope playback;
    while (s.next < s.take.hits.size()) {
        const TakeHit& hit = s.take.hits[s.next];
        // A hit at frame 441 of a 44100 take lands 480 frames after the origin at 48000; the 0.5
        // rounds to the nearest frame.
        const int64_t at = s.origin + static_cast<int64_t>(static_cast<double>(hit.frame) * scale + 0.5);
        if (at > horizon) break;
        // Moved on before the check below, or a missing sampleOf would loop here forever.
        s.next++;
        if (!s.sampleOf) continue;
        transport.SetPlayFrame(at);
        s.sampleOf(hit.kit, hit.pad, hit.velocity);
        transport.SetPlayFrame(std::nullopt);
    }
    const int64_t end = s.origin + static_cast<int64_t>(static_cast<double>(s.take.length) * scale);
    // Hits placed past the length are still handed on before playback ends.
    if (s.next >= s.take.hits.size() && now >= end) s.playing = false;
}
