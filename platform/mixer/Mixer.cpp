// The audio thread's half of the engine: commands in, voices mixed, finished voices out.
#include "platform/mixer/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/mixer/DenormalGuard.h"
#include "platform/mixer/MixKernels.h"

namespace engine {

Mixer::Mixer(int sampleRate, const Limits& limits, SpscQueue<AudioCommand>& commands,
             SpscQueue<AudioEvent>& events, const Timing& timing)
    : commands(commands),
      events(events),
      oneShotCount(std::max(1, limits.oneShotVoices)),
      poolBase(oneShotCount),
      fadeBase(oneShotCount + std::max(0, limits.poolSlots)),
      maxBlock(std::max(16, limits.maxBlockFrames)),
      headroom(std::isfinite(limits.headroom) ? std::clamp(limits.headroom, 0.0f, 1.0f) : 1.0f),
      // A stolen or stopped sound fades out over 1.5 ms: a step that short is heard as the sound ending,
      // not as a click. Volume changes take 2 ms.
      fadeFrames(std::max(1, sampleRate * 3 / 2000)),
      rampFrames(std::max(1, sampleRate / 500)),
      timing(timing),
      reverb(sampleRate),
      limiter(sampleRate, limits.lookAheadFrames),
      clock(sampleRate, timing.blockFrames),
      sampleRate(sampleRate) {
    const int fadeCount = std::max(1, limits.fadeVoices);
    const int total = fadeBase + fadeCount;
    voices.resize(total);
    listIndex.assign(total, -1);
    active.assign(total, 0);
    freeOneShots.resize(oneShotCount);
    // Handed out lowest index first, which keeps the voices that play close together in memory.
    for (int i = 0; i < oneShotCount; ++i) freeOneShots[i] = oneShotCount - 1 - i;
    freeOneShotCount = oneShotCount;
    freeFades.resize(fadeCount);
    for (int i = 0; i < fadeCount; ++i) freeFades[i] = total - 1 - i;
    freeFadeCount = fadeCount;
    reverbBus.assign(static_cast<size_t>(maxBlock) * 2, 0.0f);
    voiceBus.assign(static_cast<size_t>(maxBlock) * 2, 0.0f);
    // 30 ms tones that start at their peak, so each click's first sample is its beat's exact frame.
    const int clickFrames = std::max(1, sampleRate * 3 / 100);
    accentClick.resize(clickFrames);
    beatClick.resize(clickFrames);
    constexpr double pi = 3.14159265358979323846;
    for (int i = 0; i < clickFrames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double decay = std::exp(-t / 0.006);
        accentClick[i] = static_cast<float>(0.8 * decay * std::cos(2 * pi * 1760.0 * t));
        beatClick[i] = static_cast<float>(0.55 * decay * std::cos(2 * pi * 1175.0 * t));
    }
}

void Mixer::Report(uint32_t tag, int64_t frame) {
    // A full queue loses the report: the main thread then knows the play only by its request.
    if (tag != 0) (void)placements.TryPush({tag, frame});
}

void Mixer::SetMetronome(const AudioCommand& command) {
    Metronome& m = metronome;
    const int bpm = std::clamp(static_cast<int>(command.id), 20, 400);
    const int beats = std::clamp(static_cast<int>(command.slot), 1, 16);
    m.level = std::clamp(command.left, 0.0f, 1.0f);
    if (!command.enabled) {
        m.on = false;
        return;
    }
    if (!m.on || command.generation == 1) {
        // A new bar from the first frame of this block.
        m.origin = blockStart;
        m.beat = 0;
        m.barStart = 0;
    } else if (bpm != m.bpm || beats != m.beats) {
        // The next beat keeps its place and its place in the bar; the beats after it follow the new tempo.
        const int64_t next = BeatFrame(m.origin, m.beat, sampleRate, m.bpm);
        const int place = static_cast<int>((m.barStart + m.beat) % m.beats);
        m.origin = next;
        m.beat = 0;
        m.barStart = place % beats;
    }
    m.on = true;
    m.bpm = bpm;
    m.beats = beats;
    Report(command.tag, m.origin);
}

void Mixer::MixClicks(float* out, int frames, int64_t first) {
    Metronome& m = metronome;
    const int length = static_cast<int>(beatClick.size());
    int at = 0;
    while (at < frames) {
        const int64_t next =
            m.on ? BeatFrame(m.origin, m.beat, sampleRate, m.bpm) : std::numeric_limits<int64_t>::max();
        if (m.on && next < first + at) {
            // A beat whose place has passed (a restart moved the origin back): skipped, never played late.
            m.beat++;
            continue;
        }
        const int untilNext = static_cast<int>(std::min<int64_t>(next - (first + at), frames - at));
        if (m.clickAt >= 0 && untilNext > 0) {
            const float* click = (m.accent ? accentClick : beatClick).data() + m.clickAt;
            const int count = std::min(untilNext, length - m.clickAt);
            const float level = m.level;
            for (int i = 0; i < count; ++i) {
                out[2 * (at + i)] += level * click[i];
                out[2 * (at + i) + 1] += level * click[i];
            }
            m.clickAt += count;
            if (m.clickAt >= length) m.clickAt = -1;
            at += count;
            continue;
        }
        if (!m.on || next >= first + frames) break;
        at = static_cast<int>(next - first);
        m.clickAt = 0;
        m.accent = (m.barStart + m.beat) % m.beats == 0;
        m.beat++;
    }
}

void Mixer::DrainCommands() {
    AudioCommand command;
    while (commands.TryPop(command)) Apply(command);
}

void Mixer::Render(float* out, int frames) {
    clockRunning = false;
    Mix(out, frames);
}

void Mixer::Render(float* out, int frames, int64_t callbackTimeNs) {
    clock.Observe(callbackTimeNs, blockStart);
    callbackNs = callbackTimeNs;
    clockRunning = true;
    Mix(out, frames);
    clockRestarts.store(clock.Restarts(), std::memory_order_relaxed);
}

int64_t Mixer::NextBlockDueNs() const {
    return clockRunning ? clock.TimeAt(blockStart) : 0;
}

void Mixer::Mix(float* out, int frames) {
    DenormalGuard denormals;
    blockLength = frames;
    DrainCommands();
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, maxBlock);
        float* block = out + 2 * static_cast<size_t>(done);
        std::fill(block, block + 2 * n, 0.0f);
        const bool anyOneShot = MixVoices(block, n);
        if (metronome.on || metronome.clickAt >= 0) MixClicks(block, n, blockStart + done);
        FinishBlock(block, n, anyOneShot);
        done += n;
    }
    blockStart += frames;
    framesMixed.store(blockStart, std::memory_order_release);
    CheckRelease();
    activeVoices.store(activeCount, std::memory_order_relaxed);
}

// Flush and Gather run for every voice of every sub-block: inline, ahead of the loop that calls them.
inline void Mixer::Flush(Batch& batch, float* bus, int channels, int frames) {
    if (batch.count == 0) return;
    MixConstantGroup(bus, channels, frames, batch.count, batch.sources, batch.left, batch.right);
    for (int k = 0; k < batch.count; ++k) {
        Voice& v = voices[batch.voices[k]];
        v.position += static_cast<uint64_t>(frames) << 32;
        v.started = true;
    }
    batch.count = 0;
}

inline void Mixer::Gather(Batch* busBatches, int index, float* bus, int frames) {
    const Voice& voice = voices[index];
    const int channels = voice.channels == 2 ? 2 : 1;
    // Voices reach a bus in the order of the list, whichever path mixes them, so that the sums (and
    // their rounding) do not depend on how a block was cut.
    Flush(busBatches[2 - channels], bus, 3 - channels, frames);
    Batch& batch = busBatches[channels - 1];
    const int k = batch.count++;
    batch.voices[k] = index;
    batch.sources[k] = voice.data + (voice.position >> 32) * voice.channels;
    batch.left[k] = voice.gainLeft * voice.scale;
    batch.right[k] = voice.gainRight * voice.scale;
    if (batch.count == MixGroupMax) Flush(batch, bus, channels, frames);
}

bool Mixer::MixVoices(float* block, int frames) {
    float* wet = reverbBus.data();
    bool anyOneShot = false;
    // Voices that play the whole sub-block straight from their clip are summed several at a time,
    // by bus and channel count: one pass over the bus for the group instead of one a voice. The group
    // kernel adds in the same order and with the same roundings as one voice after another.
    Batch batches[2][2];
    // Backwards, because finishing a voice moves the last entry into its place.
    for (int i = activeCount - 1; i >= 0; --i) {
        const int index = active[i];
        Voice& voice = voices[index];
        if (i > 0) Prefetch(voices[active[i - 1]], frames);
        if (!voice.pool && !anyOneShot) {
            std::fill(wet, wet + 2 * frames, 0.0f);
            anyOneShot = true;
        }
        float* bus = voice.pool ? block : wet;
        Batch* busBatches = batches[voice.pool ? 1 : 0];
        if (Plain(voice, frames)) {
            Gather(busBatches, index, bus, frames);
            continue;
        }
        Flush(busBatches[0], bus, 1, frames);
        Flush(busBatches[1], bus, 2, frames);
        if (!(voice.lowpass > 0.0f ? MixFiltered(voice, bus, frames) : MixVoice(voice, bus, frames)))
            Finish(index);
    }
    for (int pool = 0; pool < 2; ++pool)
        for (int c = 0; c < 2; ++c) Flush(batches[pool][c], pool ? block : wet, c + 1, frames);
    return anyOneShot;
}

void Mixer::FinishBlock(float* block, int frames, bool anyOneShot) {
    float* wet = reverbBus.data();
    if (anyOneShot || reverb.Audible()) {
        if (!anyOneShot) std::fill(wet, wet + 2 * frames, 0.0f);
        reverb.Process(wet, frames);
        for (int i = 0; i < 2 * frames; ++i) block[i] += wet[i];
    }
    if (headroom != 1.0f)
        for (int i = 0; i < 2 * frames; ++i) block[i] *= headroom;
    limiter.Process(block, frames);
    for (int i = 0; i < 2 * frames; ++i) block[i] = std::clamp(block[i], -1.0f, 1.0f);
}

int32_t Mixer::StartDelay(const AudioCommand& command) {
    if (command.atFrame >= 0) {
        // A place on the output's own frame count (a take played back): exact, however far ahead.
        const int64_t offset = command.atFrame - blockStart;
        if (offset < 0) lateStarts.fetch_add(1, std::memory_order_relaxed);
        return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, std::numeric_limits<int32_t>::max()));
    }
    if (!timing.stamped || !command.timed || !clockRunning || !clock.Valid()) return 0;
    // The clock's line lies at or just after the device's own timeline, by the least wake-up lag of the
    // recent callbacks, which no callback shows; a frame (about 21 µs) more covers that, so the sound
    // starts in the frame its place falls in or the one after, never before. A device that tells its
    // frames' times exactly needs no margin.
    constexpr double LagMarginFrames = 1.0;
    double target = 0;
    if (const auto exact =
            timing.frameClock ? timing.frameClock->FramesAfterBlockStart(command.eventTimeNs) : std::nullopt)
        target = static_cast<double>(blockStart) + *exact + timing.delayFrames;
    else
        target = clock.FrameAt(command.eventTimeNs) + timing.delayFrames + LagMarginFrames;
    // The first whole frame at or after the place (less a rounding error's worth): never before it.
    const auto place = static_cast<int64_t>(std::ceil(target - 1e-3));
    const int64_t offset = place - blockStart;
    if (offset < 0) {
        // Its place has passed (the event waited too long on its way here): as soon as possible.
        lateStarts.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    // An event arrives before the callback takes its commands, so its place lies at most one fixed
    // delay after the frame the callback's time falls on (further out when the callback woke late, and
    // that place is kept however far), and as much again as the audio thread may have been held up
    // between that time and taking the commands (up to the clock's jump limit). Further out, the
    // event's time does not belong to this clock, and it plays at once.
    const double latest = clock.FrameAt(callbackNs) + timing.delayFrames + LagMarginFrames + blockLength +
                          clock.JumpLimitFrames();
    if (static_cast<double>(place) > latest || offset > INT32_MAX) return 0;
    return static_cast<int32_t>(offset);
}

bool Mixer::Plain(const Voice& v, int frames) {
    // Recorded rate on a whole source frame, steady gains, sounding from the first frame, no low-pass, and
    // more of the clip left than the block takes (so it neither ends nor loops in it).
    return v.step == UnitStep && (v.position & 0xFFFFFFFFu) == 0 && v.rampLeft == 0 && v.delay == 0 &&
           !v.stopping && v.lowpass == 0.0f && v.data != nullptr &&
           static_cast<uint64_t>(v.frames) > (v.position >> 32) + frames;
}

void Mixer::Prefetch(const Voice& v, int frames) {
    // The samples that the next voice will read in this block: every voice reads a different clip, and
    // asking for them while this voice mixes hides most of the wait for memory.
    if (v.data == nullptr || v.delay >= frames) return;
    const uint64_t first = v.position >> 32;
    if (first >= v.frames) return;
    const uint64_t last =
        std::min<uint64_t>(v.frames - 1, ((v.position + v.step * static_cast<uint64_t>(frames)) >> 32) + 1);
    const char* begin = reinterpret_cast<const char*>(v.data + first * v.channels);
    const char* end = reinterpret_cast<const char*>(v.data + (last + 1) * v.channels);
    for (const char* p = begin; p < end; p += 64) __builtin_prefetch(p);
}

void Mixer::Apply(const AudioCommand& command) {
    switch (command.type) {
        case AudioCommandType::PlayOneShot:
            StartVoice(TakeOneShotVoice(), command, false);
            break;
        case AudioCommandType::StopOneShot:
            StopOneShot(command);
            break;
        case AudioCommandType::PlayStream:
            PlayStream(command);
            break;
        case AudioCommandType::StopStream:
            StopStream(command);
            break;
        case AudioCommandType::SetStreamVolume:
            SetStreamVolume(command);
            break;
        case AudioCommandType::ReleasePool:
            ReleasePool(command.generation);
            break;
        case AudioCommandType::SetReverb:
            reverb.SetEnabled(command.enabled);
            break;
        case AudioCommandType::SetMetronome:
            SetMetronome(command);
            break;
    }
}

int Mixer::TakeOneShotVoice() {
    if (freeOneShotCount > 0) return freeOneShots[--freeOneShotCount];
    // Every one-shot voice plays: the oldest makes room, fading out on a fade voice.
    int oldest = 0;
    for (int i = 1; i < oneShotCount; ++i)
        if (voices[i].order < voices[oldest].order) oldest = i;
    Retire(oldest);
    oneShotsStolen.fetch_add(1, std::memory_order_relaxed);
    return freeOneShots[--freeOneShotCount];  // Retire has just handed it back.
}

void Mixer::StopOneShot(const AudioCommand& command) {
    // A voice already fading, or stolen onto a fade voice, keeps its fade.
    for (int i = 0; i < oneShotCount; ++i) {
        if (listIndex[i] < 0 || voices[i].id != command.id || voices[i].stopping) continue;
        Retire(i, command.fadeFrames);
        return;
    }
}

int Mixer::PoolVoice(int slot) const {
    const int index = poolBase + slot;
    return slot < 0 || index >= fadeBase ? -1 : index;
}

void Mixer::PlayStream(const AudioCommand& command) {
    const int index = PoolVoice(command.slot);
    if (index < 0) {
        // Never sent by the pool; answered like a stream that ended at once, so that the main thread's
        // count of outstanding voices stays right.
        if (!events.TryPush({AudioEventType::StreamEnded, command.slot, command.id})) lostEvents++;
        return;
    }
    if (listIndex[index] >= 0) Retire(index, command.fadeFrames);
    StartVoice(index, command, true);
}

void Mixer::StopStream(const AudioCommand& command) {
    const int index = PoolVoice(command.slot);
    if (index < 0) return;
    if (listIndex[index] >= 0 && voices[index].id == command.id) Retire(index, command.fadeFrames);
}

void Mixer::SetStreamVolume(const AudioCommand& command) {
    const int index = PoolVoice(command.slot);
    if (index < 0) return;
    Voice& v = voices[index];
    if (listIndex[index] < 0 || v.id != command.id || v.stopping) return;
    v.targetLeft = command.left;
    v.targetRight = command.right;
    v.rampLeft = rampFrames;
    v.deltaLeft = (v.targetLeft - v.gainLeft) / static_cast<float>(rampFrames);
    v.deltaRight = (v.targetRight - v.gainRight) / static_cast<float>(rampFrames);
}

void Mixer::ReleasePool(uint32_t generation) {
    // Every pool stream, playing or already fading, now holds the release back until it is gone. Pool
    // slots and fade voices lie next to each other, so one pass covers both.
    for (int i = poolBase; i < static_cast<int>(voices.size()); ++i) {
        Voice& v = voices[i];
        if (listIndex[i] < 0 || !v.pool || v.releasing) continue;
        v.releasing = true;
        releasingAlive++;
    }
    for (int i = poolBase; i < fadeBase; ++i)
        if (listIndex[i] >= 0) Retire(i);
    pendingRelease = generation;
}

void Mixer::StartVoice(int index, const AudioCommand& command, bool pool) {
    Voice& v = voices[index];
    v = Voice{};
    v.data = command.data;
    v.scale = command.scale;
    v.frames = command.frames;
    v.channels = command.channels;
    v.pool = pool;
    v.loopsLeft = command.loops;
    v.step = command.step;
    // A sound starts at its full volume: ramping in would soften the attack that a drum is all about,
    // and the sample's own first samples already start from its natural beginning.
    v.gainLeft = v.targetLeft = command.left;
    v.gainRight = v.targetRight = command.right;
    v.id = command.id;
    v.slot = command.slot;
    v.order = nextOrder++;
    v.delay = StartDelay(command);
    if (command.lowpassHz > 0.0f && command.lowpassHz < 0.45f * static_cast<float>(sampleRate))
        v.lowpass = 1.0f - std::exp(-6.2831853f * command.lowpassHz / static_cast<float>(sampleRate));
    Report(command.tag, blockStart + v.delay);
    Activate(index);
}

bool Mixer::MixFiltered(Voice& v, float* out, int frames) {
    float* own = voiceBus.data();
    std::fill(own, own + 2 * frames, 0.0f);
    const bool alive = MixVoice(v, own, frames);
    // The voice ends where its sound does, wherever the block ends: the filter's few samples of tail after
    // a sound faded to silence are left out, so that the same voice sounds the same in any block size.
    const int length = alive ? frames : endedAt;
    const float a = v.lowpass;
    float l = v.lowLeft, r = v.lowRight;
    for (int i = 0; i < length; ++i) {
        l += a * (own[2 * i] - l);
        r += a * (own[2 * i + 1] - r);
        out[2 * i] += l;
        out[2 * i + 1] += r;
    }
    v.lowLeft = l;
    v.lowRight = r;
    return alive;
}

bool Mixer::MixVoice(Voice& v, float* out, int frames) {
    int done = 0;
    if (v.delay > 0) {
        done = std::min<int>(v.delay, frames);
        v.delay -= done;
    }
    while (done < frames) {
        const bool ramping = v.rampLeft > 0;
        const int most = ramping ? std::min(frames - done, v.rampLeft) : frames - done;
        const int chunk = MixChunk(v, out + 2 * static_cast<size_t>(done), most, ramping);
        v.started = true;
        done += chunk;
        if ((ramping && !AdvanceRamp(v, chunk)) || !Rewind(v)) {
            endedAt = done;
            return false;
        }
    }
    return true;
}

int Mixer::MixChunk(Voice& v, float* out, int most, bool ramping) {
    // The kernels take gains per 16-bit step. The clip's step is a power of two, so these products are
    // exact and the sound is the same as the samples' values times the gains.
    const float scale = v.scale;
    const Gains gains{v.gainLeft * scale, v.gainRight * scale, ramping ? v.deltaLeft * scale : 0.0f,
                      ramping ? v.deltaRight * scale : 0.0f};
    if (v.step == UnitStep && (v.position & 0xFFFFFFFFu) == 0)
        return MixStraight(v, out, most, gains, ramping);
    const uint64_t lastPair = static_cast<uint64_t>(v.frames - 1) << 32;
    if (v.position >= lastPair) {
        MixLastFrame(v, out, gains);
        return 1;
    }
    // Positions from which the next source frame is still inside the clip.
    const uint64_t safe = (lastPair - v.position + v.step - 1) / v.step;
    const int chunk = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(most), safe));
    MixInterpolated(out, v.data, v.channels, chunk, v.position, v.step, gains.left, gains.right,
                    gains.deltaLeft, gains.deltaRight);
    v.position += static_cast<uint64_t>(chunk) * v.step;
    return chunk;
}

int Mixer::MixStraight(Voice& v, float* out, int most, const Gains& gains, bool ramping) {
    const auto index = static_cast<uint32_t>(v.position >> 32);
    const int chunk = static_cast<int>(std::min<int64_t>(most, static_cast<int64_t>(v.frames) - index));
    const int16_t* source = v.data + static_cast<size_t>(index) * v.channels;
    if (ramping)
        MixRamp(out, source, v.channels, chunk, gains.left, gains.right, gains.deltaLeft, gains.deltaRight);
    else
        MixConstant(out, source, v.channels, chunk, gains.left, gains.right);
    v.position += static_cast<uint64_t>(chunk) << 32;
    return chunk;
}

void Mixer::MixLastFrame(Voice& v, float* out, const Gains& gains) {
    // The last source frame: interpolate towards the loop's start, or towards silence.
    const float t = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    const bool wraps = v.loopsLeft != 0;
    const int16_t* a = v.data + static_cast<size_t>(v.position >> 32) * v.channels;
    const int16_t* b = v.data;
    const float lastLeft = gains.left + gains.deltaLeft, lastRight = gains.right + gains.deltaRight;
    if (v.channels == 2) {
        const float al = a[0], ar = a[1];
        const float bl = wraps ? b[0] : 0.0f, br = wraps ? b[1] : 0.0f;
        out[0] += lastLeft * (al + (bl - al) * t);
        out[1] += lastRight * (ar + (br - ar) * t);
    } else {
        const float am = a[0];
        const float bm = wraps ? b[0] : 0.0f;
        const float s = am + (bm - am) * t;
        out[0] += lastLeft * s;
        out[1] += lastRight * s;
    }
    v.position += v.step;
}

bool Mixer::AdvanceRamp(Voice& v, int frames) {
    v.rampLeft -= frames;
    if (v.rampLeft != 0) {
        v.gainLeft += v.deltaLeft * static_cast<float>(frames);
        v.gainRight += v.deltaRight * static_cast<float>(frames);
        return true;
    }
    v.gainLeft = v.targetLeft;
    v.gainRight = v.targetRight;
    return !v.stopping;
}

bool Mixer::Rewind(Voice& v) {
    // At the end of the clip: go round again while loops are left, else the voice is done.
    const uint64_t end = static_cast<uint64_t>(v.frames) << 32;
    while (v.position >= end) {
        if (v.loopsLeft == 0) return false;
        v.position -= end;
        if (v.loopsLeft > 0) v.loopsLeft--;
    }
    return true;
}

void Mixer::Retire(int index, int fadeLength) {
    Voice& v = voices[index];
    if (!v.started) {
        Finish(index);
        return;
    }
    const int fade = TakeFadeVoice();
    Voice& f = voices[fade];
    f = v;
    if (!f.stopping) {
        const int length = fadeLength > 0 ? fadeLength : fadeFrames;
        f.stopping = true;
        f.targetLeft = f.targetRight = 0.0f;
        f.rampLeft = length;
        f.deltaLeft = -f.gainLeft / static_cast<float>(length);
        f.deltaRight = -f.gainRight / static_cast<float>(length);
    }
    Activate(fade);
    // The sound now lives on in the fade voice; the original index is free without an end event.
    Deactivate(index);
    if (index < oneShotCount) freeOneShots[freeOneShotCount++] = index;
}

int Mixer::TakeFadeVoice() {
    if (freeFadeCount > 0) return freeFades[--freeFadeCount];
    // Every fade voice is busy: the one nearest to silence ends now to make room.
    int quietest = fadeBase;
    for (int i = fadeBase + 1; i < static_cast<int>(voices.size()); ++i)
        if (voices[i].rampLeft < voices[quietest].rampLeft) quietest = i;
    voicesCut.fetch_add(1, std::memory_order_relaxed);
    Finish(quietest);
    return freeFades[--freeFadeCount];
}

void Mixer::Finish(int index) {
    Voice& v = voices[index];
    AudioEvent event;
    event.type = v.pool ? AudioEventType::StreamEnded : AudioEventType::OneShotEnded;
    event.slot = v.slot;
    event.id = v.id;
    // The main thread never has more voices outstanding than this queue holds, so the push succeeds;
    // should it not, the voice's data merely stays referenced, which is safe.
    if (!events.TryPush(event)) lostEvents++;
    if (v.releasing) releasingAlive--;
    v.releasing = false;
    Deactivate(index);
    if (index < oneShotCount)
        freeOneShots[freeOneShotCount++] = index;
    else if (index >= fadeBase)
        freeFades[freeFadeCount++] = index;
}

void Mixer::Activate(int index) {
    if (listIndex[index] >= 0) return;
    listIndex[index] = activeCount;
    active[activeCount++] = index;
}

void Mixer::Deactivate(int index) {
    const int at = listIndex[index];
    if (at < 0) return;
    const int last = active[--activeCount];
    active[at] = last;
    listIndex[last] = at;
    listIndex[index] = -1;
}

void Mixer::CheckRelease() {
    if (pendingRelease != lastAcknowledged && releasingAlive == 0) {
        lastAcknowledged = pendingRelease;
        releasedGeneration.store(pendingRelease, std::memory_order_release);
    }
}

}  // namespace engine
