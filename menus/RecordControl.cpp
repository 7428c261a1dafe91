/*
 * Turns presses of the button into calls on TakeRecorder, which holds the running take, and on
 * TakeStore, which looks after the journals on disk; the control itself remembers just whether the
 * take is its own. Record goes to Start or Finish by that flag, OnFrame collects the hits that
 * sounded and redraws the time, and Finish turns the journal into the kept take. Journals still
 * open at the first frame are offered through the same Keep and Discard calls.
 */
#include "menus/RecordControl.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "apptools/popup/Vantix.h"
#include "core/GeneralAudio.h"
#include "core/Metronome.h"
#include "core/TakeRecorder.h"
#include "platform/base/Log.h"
#include "platform/base/UtcTime.h"
#include "platform/runtime/Transport.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "takes/TakeStore.h"

namespace {

// The cast drops the fraction, so 75.9 seconds shows as 1:15 and a second counts once it is
// complete.
std::string Clock(double seconds) {
    const int whole = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

}  // namespace

void RecordControl::OnFirstFrame() {
    Show();
    OfferJournals();
}

void RecordControl::OfferJournals() {
    const auto journals = TakeStore::OpenJournals();
    // The chain of calls ends here, when no open journal is left, so a path that calls this method
    // again has to deal with its own journal first.
    if (journals.empty()) return;
    // One question at a time, oldest first; each answer asks about the next.
    const std::filesystem::path journal = journals.front();
    auto take = Take::Load(journal);
    if (!take) {
        // Never deleted unread: moved aside, so nothing is offered again and nothing is lost.
        engine::LogError("takes: " + take.ErrorText() + "; the journal is kept as \"" +
                         journal.filename().string() + ".unreadable\"");
        std::error_code ec;
        std::filesystem::rename(journal, std::filesystem::path(journal) += ".unreadable", ec);
        if (ec) TakeStore::Discard(journal);
        OfferJournals();
        return;
    }
    // A journal without hits is dropped without a question, as Finish does with an empty take.
    if (take->hits.empty()) {
        TakeStore::Discard(journal);
        OfferJournals();
        return;
    }
    const std::string about = "\"" + take->name + "\" (" + std::to_string(take->hits.size()) + " hits, " +
                              Clock(take->Seconds()) + ") was not finished when Pulvano stopped. Keep it?";
    // Both answers hold their own copy of the path, so they do not depend on the locals of this
    // call.
    Vantix::Show(
        "Unfinished take", about, "Keep", "Discard",
        [this, journal] {
            if (auto kept = TakeStore::Keep(journal); !kept) engine::LogError("takes: " + kept.ErrorText());
            OfferJournals();
        },
        [this, journal] {
            TakeStore::Discard(journal);
            OfferJournals();
        },
        1);
}

void RecordControl::Record() {
    if (generalaudio) generalaudio->PlayClick();
    // The flag decides, not TakeRecorder::Active(): an active recorder without the flag is running
    // the command line's take, which a press must neither end nor replace.
    if (recording)
        Finish();
    else if (TakeRecorder::Active())
        engine::LogInfo("takes: the run is being recorded for --record; the record button waits for its end");
    else
        Start();
    Show();
}

// Fills in the take's description before the recorder gets it; after the move the local take must
// not be used again.
void RecordControl::Start() {
    Take take;
    take.name = TakeStore::NextName();
    take.date = engine::UtcNowText();
    take.kit = Globals::drumset;
    take.tempo = Metronome::Tempo();
    take.beats = Metronome::Beats();
    take.rate = engine::Transport(Context().mixer).SampleRate();
    const auto journal = TakeStore::NewJournal();
    recording = true;
    if (Metronome::Running()) {
        // The bar starts afresh with this press: a bar of count-in, then the take from its first beat.
        const uint32_t tag = TakeRecorder::NewTag();
        // The metronome restarts before the recorder is armed, and both get the same new tag.
        Metronome::Start(Context(), tag);
        TakeRecorder::StartAfterCountIn(std::move(take), tag, Metronome::Beats(), journal);
    } else {
        // Without a count-in the take begins at the mixer's present frame count, the clock Show
        // measures against.
        TakeRecorder::Start(std::move(take), engine::Transport(Context().mixer).FramesMixed(), journal);
    }
}

void RecordControl::Finish() {
    // Cleared first, so that the Show after it in Record draws the idle button whichever way this
    // method returns.
    recording = false;
    const engine::Transport transport(Context().mixer);
    Take take = TakeRecorder::Stop(transport, transport.FramesMixed());
    std::error_code ec;
    if (take.hits.empty()) {
        // Nothing was played: no take to keep.
        if (!take.file.empty()) TakeStore::Discard(take.file);
        return;
    }
    // The journal is the take, closed with its length: it becomes the finished take.
    if (!take.file.empty() && std::filesystem::exists(take.file, ec)) {
        if (auto kept = TakeStore::Keep(take.file); !kept) engine::LogError("takes: " + kept.ErrorText());
        return;
    }
    // No journal could be written: the take is kept from memory.
    take.file = TakeStore::NewJournal().replace_extension(".take");
    if (auto saved = take.Save(); !saved) engine::LogError("takes: " + saved.ErrorText());
}

void RecordControl::OnFrame() {
    // Every frame while any take runs (the command line's too): the mixer's reports wait in a bounded queue.
    if (!TakeRecorder::Active()) return;
    TakeRecorder::Collect(engine::Transport(Context().mixer));
    // Hits are collected for any active take, but the time is redrawn just for this control's own.
    if (recording) Show();
}

void RecordControl::OnAppExit() {
    if (recording) Finish();
}

void RecordControl::Show() {
    if (icon) icon->sprite = recording ? sp_stop : sp_record;
    if (!timeText) return;
    if (!recording) {
        timeText->text = "";
        return;
    }
    // A negative origin, or one the mixer has not reached, reads as the count-in. After it the
    // frames since the origin give the time: 576000 frames at a rate of 48000 are 12 seconds,
    // shown as 0:12.
    const int64_t origin = TakeRecorder::Origin();
    const engine::Transport transport(Context().mixer);
    const int64_t now = transport.FramesMixed();
    // Held at 1 or more, so that a rate of zero cannot become the divisor.
    const int rate = std::max(1, transport.SampleRate());
    timeText->text =
        origin < 0 || now < origin ? "Count-in" : Clock(static_cast<double>(now - origin) / rate);
}

void RecordControl::Register() {
    engine::ComponentRegistry::Global()
        .Register<RecordControl>("RecordControl")
        .Field("generalaudio", &RecordControl::generalaudio)
        .Field("icon", &RecordControl::icon)
        .Field("sp_record", &RecordControl::sp_record)
        .Field("sp_stop", &RecordControl::sp_stop)
        .Field("timeText", &RecordControl::timeText)
        .Operation("Record", &RecordControl::Record);
}
