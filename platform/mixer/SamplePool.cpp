// The low-latency sample pool: the main thread's bookkeeping of samples and streams.
#include "platform/mixer/SamplePool.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/base/AssetFile.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"

namespace engine {
namespace {

// The same rule as for assets: a relative path that stays inside the user's data folder.
std::filesystem::path ResolveUserData(std::string_view relative) {
    std::filesystem::path rel(relative);
    // An empty result means refusal. The root-name test catches Windows paths such as "C:kit.wav",
    // which name a drive and yet are not absolute.
    if (relative.empty() || rel.is_absolute() || rel.has_root_name()) return {};
    // Normalising first lets harmless detours through: "a/../b" becomes "b" and passes, while
    // "a/../../b" becomes "../b" and is refused.
    for (const auto& part : rel.lexically_normal())
        if (part == "..") return {};
    return UserDataFolder() / rel.lexically_normal();
}

// The finite test comes first because std::clamp would hand a NaN straight back; NaN and
// infinities become silence.
float Volume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

SamplePool::SamplePool(AudioEngine& engine, int maxStreams, uint32_t generation)
    : engine(engine), generation(generation), streams(static_cast<size_t>(maxStreams)) {}

// Loads on the calling thread and returns the new sample's id, or 0 on failure. The callback is
// not run here but queued for TakeCallbacks, and only after a success.
int32_t SamplePool::Load(std::string_view path, bool usePersistentDataPath,
                         std::function<void(int32_t)> onLoaded) {
    const std::string shown(path);
    if (released) {
        LogError("Audio: cannot load sample \"" + shown + "\": the sample pool has been released");
        return 0;
    }
    const auto file = usePersistentDataPath ? ResolveUserData(path) : ResolveAsset(path);
    if (file.empty()) {
        LogError("Audio: cannot load sample \"" + shown + "\": the path is empty or leaves its folder");
        return 0;
    }
    if (!usePersistentDataPath) {
        // A link that leads out of the asset folder is refused like a path that climbs out of it.
        std::string problem = AssetFileProblem(file, AssetLimits::audioBytes);
        // A missing file is let through on purpose, so that LoadResolved below reports it like any
        // other failed load.
        if (!problem.empty() && problem != "not found") {
            LogError("Audio: cannot load sample \"" + shown + "\": " + problem);
            return 0;
        }
    }
    auto clip = engine.LoadResolved(file, shown);
    if (!clip) return 0;  // The engine has logged why, naming the path.
    const int32_t id = Add(std::move(clip));
    if (onLoaded) callbacks.push_back({std::move(onLoaded), id});
    return id;
}

// Ids come from a counter in the engine, not in the pool, and wrap from INT32_MAX to 1 because 0
// means "no sample". A null clip gives 0 and uses up no id.
int32_t SamplePool::Add(std::shared_ptr<const AudioClip> clip) {
    if (released || !clip) return 0;
    const int32_t id = engine.nextSampleId;
    engine.nextSampleId = engine.nextSampleId == INT32_MAX ? 1 : engine.nextSampleId + 1;
    samples[id] = std::move(clip);
    engine.stats.poolLoads++;
    return id;
}

void SamplePool::LoadInBackground(std::vector<std::string> paths,
                                  std::function<void(std::vector<int32_t>)> onLoaded) {
    if (released) {
        LogError("Audio: cannot load " + std::to_string(paths.size()) +
                 " samples: the sample pool has been released");
        // The caller still gets one entry per path, all 0, and gets it before this call returns.
        if (onLoaded) onLoaded(std::vector<int32_t>(paths.size(), 0));
        return;
    }
    // The pool outlives every callback: pools are kept until the engine goes, and so are its loads.
    engine.LoadClipsInBackground(std::move(paths), [this, onLoaded = std::move(onLoaded)](
                                                       std::vector<std::shared_ptr<const AudioClip>> clips) {
        std::vector<int32_t> ids;
        ids.reserve(clips.size());
        // The ids keep the order of the clips, with 0 for each that is null. If the pool was
        // released while the clips were loading, Add returns 0 for every one.
        for (auto& clip : clips) ids.push_back(Add(std::move(clip)));
        if (onLoaded) onLoaded(std::move(ids));
    });
}

int32_t SamplePool::Play(int32_t sampleId, float leftVolume, float rightVolume, int priority, int loop,
                         float rate, int32_t group, float lowpassHz) {
    PoolPlayRecord& record = engine.stats.lastPoolPlay;
    // Recorded before any check, so a refused play shows up too, with stream id 0; the id is
    // filled in only at the end.
    record = {sampleId, leftVolume, rightVolume, priority, loop, rate, 0};
    engine.stats.anyPoolPlay = true;
    const auto sample = samples.find(sampleId);
    if (released || sample == samples.end()) {
        engine.stats.poolPlaysRefused++;
        return 0;
    }
    // Done before the slot is chosen, so that the choice rests on the latest word about which
    // streams have ended.
    engine.CollectEvents();

    // Without a group, the hits of one sample form their own. Explicit groups share the same
    // numbers: group 7 also takes in ungrouped hits of sample 7.
    if (group <= 0) group = sampleId;
    bool ownVoice = false;
    const int slot = ChooseSlot(group, priority, ownVoice);
    if (slot < 0) {
        engine.stats.poolPlaysRefused++;
        return 0;
    }
    // Read now, because the slot's entry is overwritten further down.
    const bool steals = streams[slot].id != 0;

    const AudioClip& clip = *sample->second;
    const float left = Volume(leftVolume);
    // A negative right volume means "same as left": (0.8, -1) plays at 0.8 on both sides.
    const float right = rightVolume < 0.0f ? left : Volume(rightVolume);
    const double speed = std::isfinite(rate) ? std::clamp(static_cast<double>(rate), 0.5, 2.0) : 1.0;
    const int32_t streamId = engine.nextStreamId;

    AudioCommand command;
    command.type = AudioCommandType::PlayStream;
    command.slot = slot;
    command.id = static_cast<uint32_t>(streamId);
    // A bare pointer into the clip: the samples map keeps the clip alive for the audio thread,
    // which is why Release takes such care over when the data goes.
    command.data = clip.Data();
    command.scale = clip.Scale();
    command.frames = static_cast<uint32_t>(clip.Frames());
    command.channels = static_cast<uint8_t>(clip.Channels());
    command.loops = loop < 0 ? -1 : loop;
    command.step = static_cast<uint64_t>(std::llround(static_cast<double>(engine.StepFor(clip)) * speed));
    command.left = left;
    command.right = right;
    command.lowpassHz = std::isfinite(lowpassHz) ? std::max(0.0f, lowpassHz) : 0.0f;
    // A drum's own older hit makes way more gently than a stolen voice: it is still part of the sound.
    if (ownVoice) command.fadeFrames = engine.SampleRate() / 200;
    engine.Stamp(command);
    // The slot, the stream id counter and the accepted count change only once the command is
    // queued, so a failed send leaves an older stream in this slot on the books.
    if (!engine.Send(command, true)) {
        engine.stats.poolPlaysRefused++;
        return 0;
    }
    engine.nextStreamId = streamId == INT32_MAX ? 1 : streamId + 1;
    if (ownVoice)
        engine.stats.poolOwnVoicesReplaced++;
    else if (steals)
        engine.stats.poolStreamsStolen++;
    // Replacing the entry makes a displaced stream's id unknown: a later Stop or SetVolume with it
    // finds no slot and does nothing.
    streams[slot] = {streamId, sampleId, group, priority, nextOrder++};
    engine.stats.poolPlaysAccepted++;
    record.streamId = streamId;
    return streamId;
}

// A group at its limit replaces its own oldest voice, whatever the priorities and even if slots
// are free. Otherwise the first free slot is taken, and failing that the oldest stream of the
// lowest priority.
int SamplePool::ChooseSlot(int32_t group, int priority, bool& ownVoice) const {
    int own = -1, ownCount = 0, free = -1, lowest = -1;
    for (int i = 0; i < static_cast<int>(streams.size()); ++i) {
        const Stream& s = streams[i];
        if (s.id == 0) {
            if (free < 0) free = i;
            continue;
        }
        if (s.group == group) {
            ownCount++;
            if (own < 0 || s.order < streams[own].order) own = i;
        }
        if (lowest < 0 || s.priority < streams[lowest].priority ||
            (s.priority == streams[lowest].priority && s.order < streams[lowest].order))
            lowest = i;
    }
    ownVoice = ownCount >= voicesPerSample;
    if (ownVoice) return own;
    if (free >= 0) return free;
    // Equal priority is enough to steal. With all slots taken at priorities 1, 1 and 3, a new
    // sound of priority 1 replaces the older of the first two, and one of priority 0 gets -1.
    return streams[lowest].priority > priority ? -1 : lowest;
}

bool SamplePool::SendStop(int slot, int32_t streamId, int fadeFrames) {
    AudioCommand command;
    command.type = AudioCommandType::StopStream;
    command.slot = slot;
    command.id = static_cast<uint32_t>(streamId);
    command.fadeFrames = fadeFrames;
    // The slot is freed only if the command was queued; otherwise the stream stays listed and can
    // be stopped again. Once freed, it can be reused without waiting for the fade to end.
    if (!engine.Send(command, false)) return false;
    streams[slot] = {};
    return true;
}

void SamplePool::Stop(int32_t streamId) {
    const int slot = FindStream(streamId);
    if (slot >= 0) (void)SendStop(slot, streamId, 0);
}

int SamplePool::Choke(int32_t group, float fadeSeconds) {
    if (released || group <= 0) return 0;
    engine.CollectEvents();
    const float seconds = std::isfinite(fadeSeconds) ? std::clamp(fadeSeconds, 0.0015f, 1.0f) : 0.0015f;
    // For example, 0.5 s at 48000 Hz gives 24000 frames.
    const int frames = std::max(1, static_cast<int>(seconds * static_cast<float>(engine.SampleRate())));
    int stopped = 0;
    for (int i = 0; i < static_cast<int>(streams.size()); ++i)
        if (streams[i].id != 0 && streams[i].group == group && SendStop(i, streams[i].id, frames)) stopped++;
    return stopped;
}

void SamplePool::SetVoicesPerSample(int voices) {
    // Lowering the limit stops nothing: a group already above it just has one voice replaced by
    // each new hit until others end.
    voicesPerSample = std::clamp(voices, 1, std::max(1, MaxStreamCount()));
}

void SamplePool::SetVolume(int32_t streamId, float leftVolume, float rightVolume) {
    const int slot = FindStream(streamId);
    if (slot < 0) return;
    AudioCommand command;
    command.type = AudioCommandType::SetStreamVolume;
    command.slot = slot;
    command.id = static_cast<uint32_t>(streamId);
    command.left = Volume(leftVolume);
    command.right = rightVolume < 0.0f ? command.left : Volume(rightVolume);
    (void)engine.Send(command, false);  // A lost volume change leaves the stream as it was; it is counted.
}

void SamplePool::Release() {
    if (released) return;
    // Set first, so that from here on plays, loads and stream lookups are refused.
    released = true;
    AudioCommand command;
    command.type = AudioCommandType::ReleasePool;
    command.generation = generation;
    // The release must reach the audio thread: Send waits for room as long as it takes a healthy device.
    const bool sent = engine.Send(command, false, 1000);
    std::vector<std::shared_ptr<const AudioClip>> data;
    data.reserve(samples.size());
    for (auto& [id, clip] : samples) data.push_back(std::move(clip));
    samples.clear();
    // The number of slots stays the same, only their contents are cleared.
    streams.assign(streams.size(), Stream{});
    callbacks.clear();
    if (!sent) {
        // The audio thread never heard of the release, so its streams may still read the samples: they
        // are kept until the engine is destroyed rather than freed under it.
        LogError("Audio: the sample pool's release could not reach the audio thread; its samples are kept");
        engine.RetirePoolData(UINT32_MAX, std::move(data));
        return;
    }
    // The clips are handed to the engine, not freed here, and before the wait, so they have an
    // owner however the wait ends.
    engine.RetirePoolData(generation, std::move(data));
    engine.WaitForPoolRelease(generation);
}

int SamplePool::PlayingStreams() const {
    engine.CollectEvents();
    return static_cast<int>(
        std::count_if(streams.begin(), streams.end(), [](const Stream& s) { return s.id != 0; }));
}

std::shared_ptr<const AudioClip> SamplePool::Sample(int32_t sampleId) const {
    const auto it = samples.find(sampleId);
    return it == samples.end() ? nullptr : it->second;
}

void SamplePool::OnStreamEnded(int32_t slot, int32_t streamId) {
    // The id must match because the slot may have been reused: if stream 9 took slot 2 from stream
    // 7, a late report for 7 must not clear 9.
    if (slot >= 0 && slot < static_cast<int>(streams.size()) && streams[slot].id == streamId)
        streams[slot] = {};
}

std::vector<SamplePool::PendingCallback> SamplePool::TakeCallbacks() {
    std::vector<PendingCallback> taken;
    // Swapping empties the queue before the caller runs anything, so a callback that calls Load
    // adds to a fresh list, not to the one being walked.
    taken.swap(callbacks);
    return taken;
}

int SamplePool::FindStream(int32_t streamId) const {
    // Free slots carry id 0, so searching for 0 would wrongly match one of them.
    if (streamId <= 0 || released) return -1;
    for (int i = 0; i < static_cast<int>(streams.size()); ++i)
        if (streams[i].id == streamId) return i;
    return -1;
}

}  // namespace engine
