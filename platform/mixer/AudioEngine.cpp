// The engine's audio: the main thread's side of the device, the clips, the one-shot source, the reverb
// switch, the pools and the capture.
#include "platform/mixer/AudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/base/AssetFile.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/mixer/MixKernels.h"
#include "platform/mixer/Mixer.h"
#include "platform/mixer/NullAudioDevice.h"
#include "platform/mixer/WavDecoder.h"
#include "platform/mixer/WavWriter.h"

namespace engine {
namespace {

// Slots in the command queue. MakeMixer also adds this number to the event queue's size, for the
// plays that may still be waiting here when the voices' own share is used up.
constexpr size_t CommandCapacity = 4096;

// Input event times and block times both go through here, so the two count from the same epoch and
// can be compared directly.
int64_t Nanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<AudioEngine> AudioEngine::Create(const AudioConfig& config) {
    std::unique_ptr<AudioEngine> audio(new AudioEngine(config));
    // The device starts calling RenderAudio from its own thread at this point, so the mixer, the
    // queues and the capture ring must already exist; the constructor has made them all.
    audio->Start();
    return audio;
}

// The order of the steps matters: OpenOutput may replace the rate and the block length with the
// device's own, and the mixer, the capture file and the headless buffer are all made from those
// final values.
AudioEngine::AudioEngine(const AudioConfig& requested) : config(requested) {
    config.bufferFrames = std::clamp(config.bufferFrames, 16, 8192);
    config.sampleRate = std::clamp(config.sampleRate, 8000, 192000);
    config.maxOneShotVoices = std::clamp(config.maxOneShotVoices, 1, 65536);
    // `config` keeps the clamped request, while these two members hold what is really in use.
    sampleRate = config.sampleRate;
    bufferFrames = config.bufferFrames;
    // Headless, `device` stays null: no thread calls the renderer, and RenderFrames does the
    // mixing on the caller's thread.
    if (!config.headless) OpenOutput();
    MakeMixer();
    OpenCapture();
    headlessBuffer.resize(static_cast<size_t>(bufferFrames) * 2);
}

// Leaves `device` set whatever happens: when the opener is missing or fails, a NullAudioDevice
// takes its place and `hasOutput` is not set. The rest of the engine then needs no separate path
// for a machine without sound.
void AudioEngine::OpenOutput() {
    std::string error;
    AudioRenderer& renderer = *this;
    if (config.openDevice)
        device = config.openDevice({config.sampleRate, config.bufferFrames}, renderer, error);
    else
        error = "no audio output was given";
    if (!device) {
        LogError("Audio: " + error + "; running without sound output");
        device = std::make_unique<NullAudioDevice>(AudioDeviceRequest{sampleRate, bufferFrames}, renderer);
        return;
    }
    hasOutput = true;
    // The device may run at another rate or buffer than it was asked for. Clips are decoded for
    // this rate and fades are counted in it, so the request must not be used from here on.
    sampleRate = device->SampleRate();
    bufferFrames = device->BufferFrames();
    LogInfo("Audio: " + device->Description() + ", " + std::to_string(sampleRate) + " Hz, " +
            std::to_string(bufferFrames) + "-frame buffer, hits " +
            (config.timing == AudioTiming::Stamped ? "stamped to the sample" : "at the next block"));
}

// Sizes the mixer and the two queues from the settled rate and block length, once, before any
// block is rendered.
void AudioEngine::MakeMixer() {
    Mixer::Limits limits;
    limits.oneShotVoices = config.maxOneShotVoices;
    limits.poolSlots = SamplePool::MaxStreams;
    // Half the one-shot voices plus 16, but at least 64: 32 voices give 32 and so 64, while 256
    // voices give 144.
    limits.fadeVoices = std::max(64, config.maxOneShotVoices / 2 + 16);
    limits.maxBlockFrames = 1024;
    limits.headroom = config.headroom;
    // A NaN would pass through the clamp and make the rounding below meaningless, so a value that
    // is not finite counts as no look-ahead.
    const float lookAhead = std::isfinite(config.limiterLookAheadSeconds)
                                ? std::clamp(config.limiterLookAheadSeconds, 0.0f, 0.01f)
                                : 0.0f;
    // Seconds to frames: 0.005 s at 48000 Hz is 240 frames, and the clamp to 0.01 s allows 480 at
    // that rate.
    limits.lookAheadFrames = static_cast<int>(std::lround(lookAhead * static_cast<float>(sampleRate)));
    const int voiceCount = limits.oneShotVoices + limits.poolSlots + limits.fadeVoices;
    // A plain copy of the pointer for the audio thread. It is null when headless, which sends
    // RenderAudio down the branch without a clock.
    clockDevice = device.get();
    // Stamping places a sound by the device's clock, so without a device the timing falls back to
    // NextBlock whatever the config asks for.
    timing = device && config.timing == AudioTiming::Stamped ? AudioTiming::Stamped : AudioTiming::NextBlock;
    Mixer::Timing placement;
    placement.stamped = timing == AudioTiming::Stamped;
    // A starting value; with a device, RenderAudio sets the delay again before each block.
    placement.delayFrames = bufferFrames;
    placement.blockFrames = bufferFrames;
    placement.frameClock = device.get();
    // Every tracked command ends as exactly one event, and the main thread never lets more of them be
    // outstanding than the event queue holds, so the audio thread can always report a voice's end.
    commands = std::make_unique<SpscQueue<AudioCommand>>(CommandCapacity);
    events = std::make_unique<SpscQueue<AudioEvent>>(CommandCapacity + 2 * static_cast<size_t>(voiceCount));
    // Send holds the number of outstanding plays below this, so the limit is taken from the queue
    // itself rather than from the size asked for.
    eventCapacity = events->Capacity();
    mixer = std::make_unique<Mixer>(sampleRate, limits, *commands, *events, placement);
    // Counted in floats, two a frame: a mixer that delays its output by 240 frames makes
    // DrainCapture drop the first 480 floats, so the capture begins with the first mixed sound
    // instead of the delay.
    captureSkip = 2 * static_cast<size_t>(mixer->OutputDelayFrames());
}

// A capture file that cannot be created does not stop the engine. `captureOk` turns false instead,
// and FinishCapture returns that at the end.
void AudioEngine::OpenCapture() {
    if (!config.capturePath.empty()) {
        std::string error;
        captureFile = WavWriter::Create(config.capturePath, sampleRate, WavWriter::Format::Float32, error);
        if (!captureFile) {
            LogError("Audio: cannot write the audio capture \"" + config.capturePath + "\": " + error);
            captureOk = false;
        }
    }
    // The ring is made if there is a file to write or the mix is to be kept in memory. At 48000 Hz
    // it gets 192000 floats, which is 96000 stereo frames.
    if (captureFile || config.keepMixed) {
        // Two seconds of sound: the main thread drains it every frame, so this covers long stalls.
        captureRing =
            std::make_unique<SpscQueue<float>>(static_cast<size_t>(std::max(sampleRate, bufferFrames)) * 4);
        drainBuffer.resize(8192);
        // Set last, because RenderAudio pushes into the ring without checking the pointer once it
        // sees this flag.
        collecting.store(true);
    }
}

void AudioEngine::Start() {
    if (device) device->Start();
}

AudioEngine::~AudioEngine() {
    // The workers read `stopBackground` and their jobs through this object, so they are joined
    // before any of it goes away.
    StopBackgroundLoads();
    // The audio thread stops first; after that nothing else reads the clips, and they may all go.
    device.reset();
    // With the device gone nothing pushes any more, so FinishCapture skips its wait and simply
    // drains what the ring still holds.
    if (!FinishCapture()) LogError("Audio: the audio capture \"" + config.capturePath + "\" is incomplete");
}

// ---- Audio thread ----

void AudioEngine::RenderAudio(float* stereo, int frames) {
    // Read once for the whole block, so the begin and end calls reach the same observer even if
    // SetRenderObserver swaps it in between.
    RenderObserver* watcher = observer.load(std::memory_order_acquire);
    if (watcher) watcher->OnRenderBegin();
    // `output` rather than `device`: the engine's destructor clears `device` while it waits for this
    // call to end.
    AudioDevice* const output = clockDevice;
    // Done in the first block of a device that has its own thread. The handle is written before
    // the release store, so the main thread, once it sees the flag, also sees a complete handle.
    if (output && !audioThreadKnown.load(std::memory_order_relaxed) && output->WantsRealtimeThread()) {
        audioThread = CurrentThreadHandle();
        audioThreadKnown.store(true, std::memory_order_release);
    }
    if (output) {
        // A stamped play sounds one device buffer after its event: the buffer of now, for a device
        // whose buffer changes while it runs.
        mixer->SetDelayFrames(output->BufferFrames());
        // A device with a frame clock of its own says when this block begins; for the others the
        // moment of the call stands in.
        const auto begins = output->BlockTime();
        mixer->Render(stereo, frames, Nanoseconds(begins ? *begins : output->Now()));
    } else {
        mixer->Render(stereo, frames);
    }
    if (collecting.load(std::memory_order_relaxed)) {
        const size_t count = static_cast<size_t>(frames) * 2;
        // If the ring has no room, the whole block counts as lost; the audio thread never waits
        // for the main thread to catch up.
        if (!captureRing->PushAll(stereo, count)) captureLost.fetch_add(frames, std::memory_order_relaxed);
    }
    if (watcher) watcher->OnRenderEnd(stereo, frames);
    if (output) {
        // The block was late if the clock has already passed the moment the next one is due. A due
        // time of 0 means there is none to compare with.
        const int64_t due = mixer->NextBlockDueNs();
        if (due != 0 && Nanoseconds(output->Now()) > due)
            lateCallbacks.fetch_add(1, std::memory_order_relaxed);
    }
    // This must stay the last step. FinishCapture and SetRenderObserver take a higher count as
    // proof that a block's pushes and observer calls are over, and the release order makes those
    // visible to them.
    blocksRendered.fetch_add(1, std::memory_order_release);
}

// ---- Main thread ----

std::shared_ptr<const AudioClip> AudioEngine::LoadClip(std::string_view assetPath) {
    const auto file = ResolveAsset(assetPath);
    if (file.empty()) {
        LogError("Audio: cannot load \"" + std::string(assetPath) +
                 "\": the path is empty or leaves the asset folder");
        return nullptr;
    }
    // A link that leads out of the asset folder is refused like a path that climbs out of it.
    std::string problem = AssetFileProblem(file, AssetLimits::audioBytes);
    // A missing file goes on to LoadResolved: a clip decoded earlier still comes from the cache,
    // and otherwise the decoder's own error is logged.
    if (!problem.empty() && problem != "not found") {
        LogError("Audio: cannot load \"" + std::string(assetPath) + "\": " + problem);
        return nullptr;
    }
    return LoadResolved(file, assetPath);
}

// Fills the cache by decoding on several threads, and returns when all of them are done. Files
// that fail are skipped without a message; a later LoadClip tries them again and logs the reason.
void AudioEngine::PreloadClips(const std::vector<std::string>& assetPaths) {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> keys;
    // These views point into `assetPaths`, which outlives the threads because they are joined
    // before the return.
    std::vector<std::string_view> shown;
    for (const std::string& path : assetPaths) {
        auto file = ResolveAsset(path);
        if (file.empty()) continue;
        // The same key that LoadResolved builds, so "a/../b.wav" and "b.wav" share one clip. The
        // search through `keys` drops duplicates within this call.
        std::string key = file.lexically_normal().string();
        if (clipCache.contains(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        files.push_back(std::move(file));
        keys.push_back(std::move(key));
        shown.push_back(path);
    }
    if (files.size() < 2) return;  // one file decodes as fast where it is asked for
    std::vector<std::shared_ptr<const AudioClip>> clips(files.size());
    // Hands each index to exactly one thread, so each writes its own place in `clips` without a
    // lock. Relaxed order is enough, because the joins publish the results.
    std::atomic<std::size_t> next{0};
    const int rate = sampleRate;
    auto decode = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
            // The same checks as LoadClip's: a link that leads out of the asset folder is not read.
            if (!AssetFileProblem(files[i], AssetLimits::audioBytes).empty()) continue;
            clips[i] = DecodeWavFile(files[i], rate, std::string(shown[i])).clip;
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread decodes too, so it is taken off the count: 4 cores and 20 files give 3
    // helpers, and a single core gives none.
    const std::size_t helpers = std::min({cores, std::size_t{8}, files.size()}) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(decode);
    decode();
    for (auto& t : threads) t.join();
    // The cache is touched here, after the joins, and not by the helpers, so it needs no lock.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (clips[i]) clipCache.emplace(std::move(keys[i]), std::move(clips[i]));
}

std::shared_ptr<const AudioClip> AudioEngine::LoadResolved(const std::filesystem::path& file,
                                                           std::string_view shownPath) {
    const std::string key = file.lexically_normal().string();
    // Failures are not cached: asking again for a file that did not decode reads it again and logs
    // again.
    if (const auto hit = clipCache.find(key); hit != clipCache.end()) return hit->second;
    auto result = DecodeWavFile(file, sampleRate, std::string(shownPath));
    if (!result.clip) {
        LogError("Audio: cannot load \"" + std::string(shownPath) + "\": " + result.error);
        return nullptr;
    }
    clipCache.emplace(key, result.clip);
    return result.clip;
}

// Path checks and cache lookups happen here on the main thread, so the worker never touches
// `clipCache`. For each index the job holds an error, a cached clip or a file to decode, and the
// callback gets the clips in the order of the paths.
void AudioEngine::LoadClipsInBackground(std::vector<std::string> assetPaths, ClipsLoaded done) {
    auto job = std::make_unique<BackgroundLoad>();
    const size_t count = assetPaths.size();
    job->files.resize(count);
    job->clips.resize(count);
    job->errors.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto file = ResolveAsset(assetPaths[i]);
        if (file.empty()) {
            // `files[i]` stays empty, which tells the worker to pass over this entry.
            job->errors[i] = "the path is empty or leaves the asset folder";
            continue;
        }
        // A link that leads out of the asset folder is refused like a path that climbs out of it.
        std::string problem = AssetFileProblem(file, AssetLimits::audioBytes);
        if (!problem.empty() && problem != "not found") {
            job->errors[i] = problem;
            continue;
        }
        if (const auto hit = clipCache.find(file.lexically_normal().string()); hit != clipCache.end())
            job->clips[i] = hit->second;
        else
            job->files[i] = file;
    }
    job->shown = std::move(assetPaths);
    job->done = std::move(done);
    job->startedAtUpdate = updates;
    // The job is on the heap and keeps its address when the unique_ptr moves into
    // `backgroundLoads`. It is not freed before its worker has been joined.
    BackgroundLoad* work = job.get();
    const int rate = sampleRate;
    work->worker = std::thread([work, rate, this] {
        for (size_t i = 0; i < work->files.size(); ++i) {
            // Checked between files, so stopping waits at most for the one being decoded.
            if (stopBackground.load(std::memory_order_relaxed)) break;
            if (work->files[i].empty()) continue;
            auto result = DecodeWavFile(work->files[i], rate, work->shown[i]);
            work->clips[i] = std::move(result.clip);
            work->errors[i] = std::move(result.error);
        }
        // Pairs with the acquire load in FinishBackgroundLoads, which may find the job done
        // without waiting for it.
        work->finished.store(true, std::memory_order_release);
    });
    backgroundLoads.push_back(std::move(job));
}

void AudioEngine::FinishBackgroundLoads() {
    // Taken out first: a callback may start another load.
    std::vector<std::unique_ptr<BackgroundLoad>> ready;
    for (auto& job : backgroundLoads) {
        // Headless, always in the second Update after the call, however soon the worker finished: the same
        // frames hear the same sounds on every machine.
        const bool due = config.headless ? updates >= job->startedAtUpdate + 2
                                         : job->finished.load(std::memory_order_acquire);
        // Headless, a job started when `updates` was 10 is due at 12, and the join below waits if
        // the worker is still decoding.
        if (!due) continue;
        job->worker.join();
        ready.push_back(std::move(job));
    }
    // The jobs moved to `ready` left null pointers behind; those are what goes.
    std::erase(backgroundLoads, nullptr);
    for (auto& job : ready) {
        for (size_t i = 0; i < job->clips.size(); ++i) {
            // Covers paths refused at the start as well as files the worker could not decode. The
            // callback still runs, with a null clip in that place.
            if (!job->clips[i]) {
                LogError("Audio: cannot load \"" + job->shown[i] + "\": " + job->errors[i]);
                continue;
            }
            // Entries answered from the cache have no file and are already there.
            if (!job->files[i].empty()) {
                // Decoded by the worker: a file loaded the usual way meanwhile keeps its own clip.
                auto [it, added] =
                    clipCache.emplace(job->files[i].lexically_normal().string(), job->clips[i]);
                // The first clip in the cache wins, so everyone who asks for this path shares one
                // copy.
                if (!added) job->clips[i] = it->second;
            }
        }
        job->done(std::move(job->clips));
    }
}

// The callbacks of the loads dropped here are not called.
void AudioEngine::StopBackgroundLoads() {
    stopBackground.store(true, std::memory_order_relaxed);
    for (auto& job : backgroundLoads)
        if (job->worker.joinable()) job->worker.join();
    backgroundLoads.clear();
}

// The step is source frames per output frame in fixed point, with UnitStep for equal rates: a
// 24000 Hz clip in a 48000 Hz mix gets half of UnitStep.
uint64_t AudioEngine::StepFor(const AudioClip& clip) const {
    if (clip.SampleRate() == sampleRate) return UnitStep;
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(clip.SampleRate()) / sampleRate * UnitStep));
}

// Marks a play with the tag, output frame and input event time currently set on the engine. A
// frame and an event time may both go along; the mixer then prefers the frame.
void AudioEngine::Stamp(AudioCommand& command) const {
    command.tag = playTag;
    if (playFrame) command.atFrame = *playFrame;
    if (!eventTime) return;
    command.timed = true;
    command.eventTimeNs = Nanoseconds(*eventTime);
}

void AudioEngine::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale,
                              const void* group, float lowpassHz) {
    if (!clip) {
        LogError("Audio: a one-shot was played without a clip");
        stats.oneShotsRefused++;
        return;
    }
    // Done first, so that tokens of finished voices can be used again and the group's list holds
    // no voice already reported as ended.
    CollectEvents();
    // The token indexes both `holds` and `holdGroups`, which grow together. The pointer in `holds`
    // keeps the samples alive while the audio thread reads them, until CollectEvents sees the
    // voice end.
    uint32_t token;
    if (!freeHolds.empty()) {
        token = freeHolds.back();
        freeHolds.pop_back();
        holds[token] = clip;
    } else {
        token = static_cast<uint32_t>(holds.size());
        holds.push_back(clip);
        holdGroups.push_back(nullptr);
    }
    // A volume that is not finite plays as silence instead of reaching the mixer.
    const float volume = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.0f, 16.0f) : 0.0f;
    AudioCommand command;
    command.type = AudioCommandType::PlayOneShot;
    command.id = token;
    command.data = clip->Data();
    command.scale = clip->Scale();
    // The cast cannot lose anything: a clip has at most AudioClip::MaxFrames, 2^26 frames.
    command.frames = static_cast<uint32_t>(clip->Frames());
    command.channels = static_cast<uint8_t>(clip->Channels());
    command.step = StepFor(*clip);
    command.left = command.right = volume;
    command.lowpassHz = std::isfinite(lowpassHz) ? std::max(0.0f, lowpassHz) : 0.0f;
    Stamp(command);
    // The audio thread never saw a command that was refused, so no end event will come and the
    // token must be given back here.
    if (!Send(command, true)) {
        holds[token].reset();
        freeHolds.push_back(token);
        stats.oneShotsRefused++;
        return;
    }
    stats.oneShotsStarted++;
    if (!group) return;
    holdGroups[token] = group;
    std::vector<uint32_t>& ringing = groupVoices[group];
    // New voices go to the back, which keeps the oldest in front for the limit below.
    ringing.push_back(token);
    // The new voice and the stop reach the audio thread together, so the group never sounds in more
    // voices than its limit beyond the 5 ms of the fade.
    if (static_cast<int>(ringing.size()) > OneShotVoicesPerGroup) {
        const uint32_t oldest = ringing.front();
        // Taken off the list at once although it still fades, so the next play stops the following
        // voice rather than this one again. Its clip stays held until its end event.
        ringing.erase(ringing.begin());
        // A two-hundredth of the rate is 5 ms, 240 frames at 48000 Hz.
        if (SendOneShotStop(oldest, sampleRate / 200)) stats.oneShotOwnVoicesReplaced++;
    }
}

// Sent untracked, since a stop brings no event of its own; the voice it ends still reports under
// its play. The fade is at least one frame because 0 would ask for the mixer's usual short fade.
bool AudioEngine::SendOneShotStop(uint32_t token, int fadeFrames) {
    AudioCommand command;
    command.type = AudioCommandType::StopOneShot;
    command.id = token;
    command.fadeFrames = std::max(1, fadeFrames);
    return Send(command, false);
}

int AudioEngine::StopOneShots(const void* group, float fadeSeconds) {
    CollectEvents();
    const auto found = groupVoices.find(group);
    if (!group || found == groupVoices.end()) return 0;
    // Between 1.5 ms and 1 s; at 48000 Hz the shortest fade is 72 frames.
    const float seconds = std::isfinite(fadeSeconds) ? std::clamp(fadeSeconds, 0.0015f, 1.0f) : 0.0015f;
    const int fadeFrames = static_cast<int>(std::lround(seconds * static_cast<float>(sampleRate)));
    int stopped = 0;
    for (uint32_t token : found->second)
        if (SendOneShotStop(token, fadeFrames)) ++stopped;
    // The group counts as silent from now on, while `holds` keeps the clips until the fading
    // voices report their end.
    groupVoices.erase(found);
    stats.oneShotsChoked += static_cast<uint64_t>(stopped);
    return stopped;
}

// Counts as of the last CollectEvents; voices already told to stop are not included.
int AudioEngine::RingingOneShots(const void* group) const {
    const auto found = groupVoices.find(group);
    return group && found != groupVoices.end() ? static_cast<int>(found->second.size()) : 0;
}

void AudioEngine::ForgetGroupVoice(uint32_t token) {
    const void* group = holdGroups[token];
    if (!group) return;
    holdGroups[token] = nullptr;
    const auto found = groupVoices.find(group);
    if (found == groupVoices.end()) return;
    // Finds nothing if the voice was already taken off by the limit or by StopOneShots. The group
    // may hold newer voices by then, and they are left alone.
    std::erase(found->second, token);
    if (found->second.empty()) groupVoices.erase(found);
}

bool AudioEngine::PopPlacement(VoicePlacement& placement) {
    return mixer->PopPlacement(placement);
}

int64_t AudioEngine::FramesMixed() const {
    return mixer->FramesMixed();
}

int AudioEngine::OutputDelayFrames() const {
    return mixer->OutputDelayFrames();
}

// Out-of-range values are clamped, not refused. Unlike a play, which gives up at once when the
// queue is full, this waits up to 100 ms for room.
void AudioEngine::SetMetronome(bool on, int bpm, int beats, float level, bool restart, uint32_t tag) {
    AudioCommand command;
    command.type = AudioCommandType::SetMetronome;
    command.enabled = on;
    command.id = static_cast<uint32_t>(std::clamp(bpm, 20, 400));
    command.slot = std::clamp(beats, 1, 16);
    command.left = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    command.generation = restart ? 1 : 0;
    command.tag = tag;
    (void)Send(command, false, 100);
}

void AudioEngine::SetReverbEnabled(bool enabled) {
    if (enabled == reverbEnabled) return;
    AudioCommand command;
    command.type = AudioCommandType::SetReverb;
    command.enabled = enabled;
    // The flag follows the command: if it could not be queued, the same call can be made again and
    // is not taken for a repeat.
    if (Send(command, false, 100)) reverbEnabled = enabled;
}

SamplePool* AudioEngine::MakePool(int maxStreams) {
    const int streams = std::clamp(maxStreams, 1, SamplePool::MaxStreams);
    if (streams != maxStreams)
        LogError("Audio: a sample pool of " + std::to_string(maxStreams) +
                 " streams is out of range; making " + std::to_string(streams));
    // The old pool lets go before the new one exists, but its object stays in `pools`. The
    // generation rises with each pool, which FreeReleasedPoolData relies on.
    if (currentPool) currentPool->Release();
    pools.push_back(std::unique_ptr<SamplePool>(new SamplePool(*this, streams, ++poolGeneration)));
    currentPool = pools.back().get();
    return currentPool;
}

// Queues a command for the audio thread. A tracked one will come back as an event, so it is
// refused while the event queue might have no room for its answer. `waitMs` of 0 means one try,
// plus a second after draining when headless.
bool AudioEngine::Send(const AudioCommand& command, bool tracked, int waitMs) {
    if (tracked && outstanding >= eventCapacity) {
        CollectEvents();
        if (outstanding >= eventCapacity) {
            stats.commandsDropped++;
            return false;
        }
    }
    bool sent = commands->TryPush(command);
    if (!sent && config.headless) {
        // Headless, this thread is the only one that mixes, so it may apply the queued commands itself
        // to make room; they would have been applied at the start of the next block anyway.
        mixer->DrainCommands();
        sent = commands->TryPush(command);
    }
    if (!sent && waitMs > 0) sent = WaitForAudioThread([&] { return commands->TryPush(command); }, waitMs);
    if (!sent) {
        // Logs one drop in a thousand at most, so a stalled audio thread does not flood the log.
        if (stats.commandsDropped++ % 1000 == 0)
            LogError("Audio: the audio thread is not taking commands; " +
                     std::to_string(stats.commandsDropped) + " dropped so far");
        return false;
    }
    if (tracked) outstanding++;
    return true;
}

// `done` is tried before the deadline is looked at, so it runs at least once. It may have an
// effect, such as pushing a command, and is not called again after it returns true.
bool AudioEngine::WaitForAudioThread(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void AudioEngine::CollectEvents() {
    AudioEvent event;
    while (events->TryPop(event)) {
        // Balances the increment in Send, one event for each tracked command.
        outstanding--;
        if (event.type == AudioEventType::OneShotEnded) {
            if (event.id < holds.size()) {
                // Comes before the token is put up for reuse, while `holdGroups` still names the
                // group of the voice that ended.
                ForgetGroupVoice(event.id);
                // The clip is let go here on the main thread, so the audio thread never has to
                // free its memory.
                holds[event.id].reset();
                freeHolds.push_back(event.id);
            }
        } else if (currentPool) {
            currentPool->OnStreamEnded(event.slot, static_cast<int32_t>(event.id));
        }
    }
}

void AudioEngine::RetirePoolData(uint32_t generation, std::vector<std::shared_ptr<const AudioClip>> data) {
    // Held under the pool's generation, because voices may still be reading the samples until the
    // mixer acknowledges the release.
    retiredPools.push_back({generation, std::move(data)});
}

void AudioEngine::WaitForPoolRelease(uint32_t generation) {
    // Headless, the release is applied at the next block, from this same thread; there is nothing to wait
    // for, and the data is freed in the Update after it.
    if (!config.headless &&
        !WaitForAudioThread([&] { return mixer->ReleasedPoolGeneration() >= generation; }, 1000))
        LogError(
            "Audio: the audio thread has not let go of the released sample pool yet; its samples are "
            "freed when it does");
    FreeReleasedPoolData();
}

void AudioEngine::FreeReleasedPoolData() {
    const uint32_t acknowledged = mixer->ReleasedPoolGeneration();
    // An acknowledged generation covers the earlier ones too: 3 frees the data of pools 1, 2 and
    // 3.
    std::erase_if(retiredPools, [&](const RetiredPool& r) { return r.generation <= acknowledged; });
}

void AudioEngine::DrainCapture() {
    if (!captureRing) return;
    const bool keep = config.keepMixed || captureFile != nullptr;
    size_t n;
    while ((n = captureRing->PopSome(drainBuffer.data(), drainBuffer.size())) > 0) {
        // Whole frames only come through the ring, so the skip ends on a frame.
        const size_t skipped = std::min(n, captureSkip);
        // With 480 floats to skip, a first read of 8192 leaves 7712, which is 3856 frames; later
        // reads skip nothing.
        captureSkip -= skipped;
        const float* from = drainBuffer.data() + skipped;
        n -= skipped;
        if (n == 0) continue;
        if (keep) captured.insert(captured.end(), from, from + n);
        // After one failed write nothing more is written, and `captureOk` stays false.
        if (captureFile && captureOk) captureOk = captureFile->Write(from, static_cast<int64_t>(n / 2));
        stats.framesCaptured += n / 2;
    }
    const uint64_t lost = captureLost.load(std::memory_order_relaxed);
    // Logs when the total has grown, not at each drain after a loss.
    if (lost != lastLoggedCaptureLoss) {
        lastLoggedCaptureLoss = lost;
        LogError("Audio: the capture has lost " + std::to_string(lost) +
                 " frames because the main thread did not collect them in time");
    }
}

void AudioEngine::SettleAudioThreadPriority() {
    // Runs to the end once, after the first block has published its thread handle.
    if (priorityRequested || !audioThreadKnown.load(std::memory_order_acquire)) return;
    priorityRequested = true;
    // The device may have made its thread real-time already (SDL asks for it); otherwise ask here, from
    // the main thread, so that the audio thread never makes the call itself.
    audioThreadPriority = DescribeThreadPriority(audioThread);
    if (!audioThreadPriority.realtime) audioThreadPriority = RequestRealtimePriority(audioThread);
    if (audioThreadPriority.realtime)
        LogInfo("Audio: the audio thread runs at real-time priority (" + audioThreadPriority.description +
                ")");
    else
        LogInfo(
            "Audio: real-time priority for the audio thread was refused (" +
            (audioThreadPriority.refusal.empty() ? std::string("not granted") : audioThreadPriority.refusal) +
            "); it runs at " + audioThreadPriority.description);
}

void AudioEngine::Update() {
    // Raised before the loads are looked at, so this call counts towards their two updates.
    ++updates;
    SettleAudioThreadPriority();
    // Ended voices are settled before the callbacks further down run, so code that plays from a
    // callback finds up-to-date tokens and groups.
    CollectEvents();
    FreeReleasedPoolData();
    DrainCapture();
    if (!backgroundLoads.empty()) FinishBackgroundLoads();
    if (currentPool) {
        // Taken out first: a callback may load, play or even make a new pool.
        for (auto& pending : currentPool->TakeCallbacks()) pending.callback(pending.sampleId);
    }
}

void AudioEngine::RenderFrames(int frames) {
    if (!config.headless) {
        if (!warnedRenderWithDevice)
            LogError("Audio: RenderFrames is for headless mode; the device mixes by itself");
        warnedRenderWithDevice = true;
        return;
    }
    while (frames > 0) {
        // 300 frames with a block of 128 are mixed as 128, 128 and 44, which keeps each block
        // within `headlessBuffer`.
        const int n = std::min(frames, bufferFrames);
        RenderAudio(headlessBuffer.data(), n);
        // Emptied after each block, so a long render does not overfill the two-second ring.
        DrainCapture();
        frames -= n;
    }
    Update();
}

// Ends the capture file and tells whether the capture succeeded. It can be called again: with no
// file left it returns the same result. When the mix is kept in memory, collecting goes on.
bool AudioEngine::FinishCapture() {
    if (collecting.load() && !config.keepMixed) {
        collecting.store(false);
        // The audio thread may be pushing one last block; wait for it so that nothing lands afterwards.
        if (device) {
            // The wait is over when the count passes this value, and gives up after 200 ms if the
            // device has stopped calling.
            const uint64_t seen = blocksRendered.load(std::memory_order_acquire);
            (void)WaitForAudioThread([&] { return blocksRendered.load(std::memory_order_acquire) > seen; },
                                     200);
        }
    }
    DrainCapture();
    if (captureFile) {
        const bool closed = captureFile->Close();
        // A close that fails spoils the capture even if each write went through.
        captureOk = captureOk && closed;
        captureFile.reset();
        if (!captureOk) LogError("Audio: writing the audio capture \"" + config.capturePath + "\" failed");
    }
    return captureOk;
}

AudioStats AudioEngine::Stats() const {
    // Starts from the main thread's own counters and fills in those kept by the mixer and the
    // audio thread.
    AudioStats s = stats;
    s.oneShotsStolen = mixer->OneShotsStolen();
    s.voicesCut = mixer->VoicesCut();
    s.captureFramesLost = captureLost.load(std::memory_order_relaxed);
    // Headless blocks are counted too, but no device called for them, so they are reported as 0.
    s.callbacks = device ? blocksRendered.load(std::memory_order_relaxed) : 0;
    s.lateCallbacks = lateCallbacks.load(std::memory_order_relaxed);
    s.lateStarts = mixer->LateStarts();
    s.clockRestarts = mixer->ClockRestarts();
    s.realtimeAudioThread = audioThreadPriority.realtime;
    return s;
}

const LimiterCounts& AudioEngine::Limiting() const {
    return mixer->Limiting();
}

int AudioEngine::ActiveVoices() const {
    return mixer->ActiveVoices();
}

void AudioEngine::SetRenderObserver(RenderObserver* watcher) {
    RenderObserver* previous = observer.exchange(watcher, std::memory_order_acq_rel);
    // Without a previous observer there is nobody to protect, and when headless the blocks are
    // mixed on the thread that calls RenderFrames, so there is no other thread to wait for.
    if (!previous || config.headless || !device) return;
    // A block that started before the exchange may still be calling the previous observer; once one more
    // block has ended, none can be, and the caller may destroy it.
    const uint64_t seen = blocksRendered.load(std::memory_order_acquire);
    (void)WaitForAudioThread([&] { return blocksRendered.load(std::memory_order_acquire) > seen; }, 1000);
}

}  // namespace engine
