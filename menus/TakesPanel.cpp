/*
 * Shows the takes read from TakeStore, a page at a time, and acts on the one whose button is
 * pressed. The row operations carry a row number that TakeAt turns into a take on the current
 * page, and Show redraws the rows and texts from the list, the page, the edited row and the
 * status. OnFrame drives the rest: it reads the keys while a name is typed and steps TakePlayer,
 * which sounds hits through the callback given in Play. Pointers from TakeAt point into the list
 * and are void once it is read afresh.
 */
#include "menus/TakesPanel.h"

#include <algorithm>
#include <cstdio>

#include "apptools/popup/Vantix.h"
#include "core/GeneralAudio.h"
#include "kits/Jazzset.h"
#include "kits/Metalset.h"
#include "kits/Rockset.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/input/InputState.h"
#include "platform/runtime/Transport.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Awaitables.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "takes/TakePlayer.h"
#include "takes/TakeStore.h"

namespace {

// Rounds to the nearest second, where the record button's clock cuts off: 59.6 becomes 60 and
// shows as 1:00.
std::string Clock(double seconds) {
    const int whole = static_cast<int>(seconds + 0.5);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// ROCK leaves the switch for the last return, which also catches a value without a case of its
// own.
std::string KitName(Globals::DrumSet kit) {
    switch (kit) {
        case Globals::DrumSet::JAZZ:
            return "Jazz";
        case Globals::DrumSet::METAL:
            return "Metal";
        case Globals::DrumSet::ROCK:
            break;
    }
    return "Rock";
}

// "2027-01-03T08:14:02Z" as "2027-01-03 08:14".
std::string ShownDate(const std::string& date) {
    // The hour and minute end at the sixteenth character. A shorter text is shown as it is, since
    // substr throws when its start lies past the end.
    if (date.size() < 16) return date;
    return date.substr(0, 10) + " " + date.substr(11, 5);
}

}  // namespace

void TakesPanel::Click() {
    if (generalaudio) generalaudio->PlayClick();
}

Take* TakesPanel::TakeAt(int row) {
    // Row 1 of page 2 is index 2 * 3 + 1 = 7, the last of 8 takes; row 2 there gives null. The row
    // is checked as well as the index, because editing is -1 at rest and on page 1 that would
    // reach index 2.
    const int index = page * kRows + row;
    return row >= 0 && row < kRows && index < static_cast<int>(takes.size())
               ? &takes[static_cast<size_t>(index)]
               : nullptr;
}

void TakesPanel::Open() {
    Click();
    takes = TakeStore::List();
    page = 0;
    editing = -1;
    status = takes.empty() ? "No takes yet: press the record button on the kit screen" : "";
    Show();
    if (animator) animator->Play("SlideIn");
}

void TakesPanel::Close() {
    Click();
    // Closing counts as finishing: a changed name is handed to the store and the modal layer is
    // closed, so the panel does not hold the keys after it has left.
    if (editing >= 0) FinishRename();
    if (animator) animator->Play("SlideOut");
}

void TakesPanel::PrevPage() {
    Click();
    if (page > 0) page--;
    Show();
}

void TakesPanel::NextPage() {
    Click();
    // Page 1 is the last for 6 takes, as (1 + 1) * 3 is not below 6; pressed there, or with an
    // empty list, the page stays.
    if ((page + 1) * kRows < static_cast<int>(takes.size())) page++;
    Show();
}

void TakesPanel::Play(int row) {
    Click();
    Take* take = TakeAt(row);
    if (!take) return;
    // Takes are told apart by file, not by row or name, so the button finds the playing one after
    // a change of page or a fresh reading of the list.
    if (TakePlayer::Playing() && TakePlayer::Current().file == take->file) {
        TakePlayer::Stop();
    } else {
        TakePlayer::Play(engine::Transport(Context().mixer), *take,
                         [this](Globals::DrumSet kit, const std::string& pad, int velocity) {
                             // The kit comes from the player and not from the screen, so a jazz
                             // take sounds on the jazz set whichever kit is chosen. A kit missing
                             // from the scene drops the hit and the take runs on.
                             DrumKit* drums = kit == Globals::DrumSet::JAZZ ? static_cast<DrumKit*>(jazzset)
                                              : kit == Globals::DrumSet::METAL
                                                  ? static_cast<DrumKit*>(metalset)
                                                  : static_cast<DrumKit*>(rockset);
                             if (drums) (void)drums->Sound(pad, velocity);
                         });
        // One routine serves all takes played in a row, since it lasts until nothing plays. The
        // flag is set before the start, so a routine that ended inside the call would still leave
        // it false, and is taken back on failure so the next Play tries again.
        if (!keepingFrames && TakePlayer::Playing()) {
            keepingFrames = true;
            if (!Context().StartRoutine(KeepFrames(), this)) keepingFrames = false;
        }
    }
    Show();
}

void TakesPanel::Rename(int row) {
    Click();
    if (editing == row) {
        FinishRename();
        return;
    }
    // Another row's rename is finished before editing moves on, because FinishRename finds its
    // take through editing.
    if (editing >= 0) FinishRename();
    Take* take = TakeAt(row);
    if (!take) return;
    editing = row;
    edited = take->name;
    untouched = true;
    // While a name is typed the keys are the panel's: no pad plays, no focus moves.
    Context().Host().OpenModalLayer(this);
    status = "Type the name; Enter keeps it";
    Show();
}

void TakesPanel::FinishRename() {
    // Looked up before editing is cleared, which would lose the row.
    Take* take = TakeAt(editing);
    editing = -1;
    Context().Host().CloseModalLayer(this);
    status.clear();
    // An unchanged name is not written. If the store refuses a new one, its reason becomes the
    // status line.
    if (take && edited != take->name) {
        if (auto renamed = TakeStore::Rename(*take, edited); !renamed) status = renamed.ErrorText();
    }
    Show();
}

void TakesPanel::TypeKeys() {
    using engine::Key;
    const auto KeyWentDown = [&input = Context().Input()](engine::Key key) { return input.KeyWentDown(key); };
    // Enter is looked at first and ends the method, so other keys that went down in the same frame
    // are dropped.
    if (KeyWentDown(Key::Enter)) {
        FinishRename();
        return;
    }
    bool changed = false;
    const auto typing = [&] {
        // The first key typed replaces the name, as typing over a selected text does.
        if (untouched) edited.clear();
        untouched = false;
        changed = true;
    };
    // On an untouched name Backspace clears the whole, as it does with a selected text; after that
    // it takes one character at a time.
    if (KeyWentDown(Key::Backspace) && !edited.empty()) {
        if (untouched)
            edited.clear();
        else
            edited.pop_back();
        untouched = false;
        changed = true;
    }
    const bool wordStart = edited.empty() || edited.back() == ' ';
    // Relies on the codes from A to Z being consecutive, as the loop below does for the digits.
    // Letters that go down in one frame are added in alphabetical order.
    for (int k = static_cast<int>(Key::A); k <= static_cast<int>(Key::Z); ++k)
        if (KeyWentDown(static_cast<Key>(k)) && edited.size() < 40) {
            typing();
            // Keys pressed one after another give a capital at the start of each word: j, a, z, z,
            // space, s, e, t becomes "Jazz Set". The name is looked at again here because typing()
            // may just have emptied it.
            const bool capital = wordStart || edited.empty() || edited.back() == ' ';
            edited += static_cast<char>((capital ? 'A' : 'a') + (k - static_cast<int>(Key::A)));
        }
    for (int k = static_cast<int>(Key::Digit0); k <= static_cast<int>(Key::Digit9); ++k)
        if (KeyWentDown(static_cast<Key>(k)) && edited.size() < 40) {
            typing();
            edited += static_cast<char>('0' + (k - static_cast<int>(Key::Digit0)));
        }
    // A space is ignored on an untouched name, at the start and after another space, so typing
    // adds no leading or double space; one at the end can stay.
    if (KeyWentDown(Key::Space) && !untouched && !edited.empty() && edited.back() != ' ' &&
        edited.size() < 40) {
        edited += ' ';
        changed = true;
    }
    if (changed) Show();
}

void TakesPanel::Delete(int row) {
    Click();
    Take* take = TakeAt(row);
    if (!take) return;
    // Copied because take points into the list, which may be read afresh before the answer comes.
    // The path also finds the take whatever page is shown by then.
    const std::filesystem::path file = take->file;
    Vantix::Show(
        "Delete take", "Delete \"" + take->name + "\"? It cannot be brought back.", "Delete", "Keep",
        [this, file] {
            // Playback of this take is stopped before the take is deleted; another take plays on.
            if (TakePlayer::Playing() && TakePlayer::Current().file == file) TakePlayer::Stop();
            // Matched against the list as it is at the time of the answer, so a take no longer in
            // it deletes nothing.
            for (const Take& t : takes)
                if (t.file == file) TakeStore::Delete(t);
            takes = TakeStore::List();
            // Steps back when the last page has gone: with 3 takes left, (3 - 1) / 3 = 0, so page
            // 1 becomes 0. With none left, -1 / 3 is 0 in integer division, and the page is 0 too.
            page = std::min(page, std::max(0, (static_cast<int>(takes.size()) - 1) / kRows));
            Show();
        },
        {}, 2);
}

void TakesPanel::Export(int row) {
    Click();
    Take* take = TakeAt(row);
    if (!take) return;
    auto exported = TakeStore::Export(*take, Globals::ReverbOn);
    if (!exported) {
        status = "Not exported: " + exported.ErrorText();
        engine::LogError("takes: " + exported.ErrorText());
    } else {
        status = "Exported \"" + TakeStore::SafeFileName(take->name) + "\" as MIDI and WAV";
        engine::LogInfo("takes: exported \"" + take->name + "\" to " + TakeStore::ExportFolder().string());
        (void)Context().Host().OpenFolder(TakeStore::ExportFolder());
    }
    Show();
}

// The loop plays nothing itself; it waits for frame after frame, and OnFrame does the stepping in
// them.
engine::Routine TakesPanel::KeepFrames() {
    while (TakePlayer::Playing()) co_await engine::NextFrame();
    // Reached when nothing plays any more, whether the take ran out or was stopped; Play may then
    // start the routine again.
    keepingFrames = false;
}

void TakesPanel::OnFrame() {
    if (editing >= 0) TypeKeys();
    // Read before Step, as the take can end inside it. That frame still has to be redrawn, or the
    // stop picture and the playing line would remain.
    const bool wasPlaying = TakePlayer::Playing();
    TakePlayer::Step(engine::Transport(Context().mixer));
    if (wasPlaying) Show();
}

void TakesPanel::Show() {
    const bool playing = TakePlayer::Playing();
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows[static_cast<size_t>(r)];
        Take* take = TakeAt(r);
        if (row.object) row.object->SetActive(take != nullptr);
        if (!take) continue;
        const bool thisPlays = playing && TakePlayer::Current().file == take->file;
        // The edited text, with an underscore as its cursor, stands in for the stored name until
        // the rename is finished.
        if (row.name) row.name->text = (editing == r ? edited + "_" : take->name) + "  " + KitName(take->kit);
        if (row.info) row.info->text = ShownDate(take->date) + "   " + Clock(take->Seconds());
        if (row.play) row.play->sprite = thisPlays ? sp_stop : sp_play;
        if (row.rename) row.rename->sprite = editing == r ? sp_done : sp_rename;
    }
    // Rounds up and counts an empty list as one page: 7 takes give (7 + 2) / 3 = 3, and none give
    // 2 / 3 = 0, raised to 1.
    const int pages = std::max(1, (static_cast<int>(takes.size()) + kRows - 1) / kRows);
    if (pageText) pageText->text = std::to_string(page + 1) + " / " + std::to_string(pages);
    if (statusText) {
        // The playing line covers the status without changing it, so the message is back once the
        // take ends.
        if (playing)
            statusText->text = "Playing \"" + TakePlayer::Current().name + "\"  " +
                               Clock(TakePlayer::Seconds(engine::Transport(Context().mixer))) + " / " +
                               Clock(TakePlayer::Current().Seconds());
        else
            statusText->text = status;
    }
}

void TakesPanel::Register() {
    auto type = engine::ComponentRegistry::Global().Register<TakesPanel>("TakesPanel");
    type.Field("generalaudio", &TakesPanel::generalaudio)
        .Field("animator", &TakesPanel::animator)
        .Field("rockset", &TakesPanel::rockset)
        .Field("jazzset", &TakesPanel::jazzset)
        .Field("metalset", &TakesPanel::metalset)
        .Field("statusText", &TakesPanel::statusText)
        .Field("pageText", &TakesPanel::pageText)
        .Field("sp_play", &TakesPanel::sp_play)
        .Field("sp_stop", &TakesPanel::sp_stop)
        .Field("sp_rename", &TakesPanel::sp_rename)
        .Field("sp_done", &TakesPanel::sp_done)
        .Operation("Open", &TakesPanel::Open)
        .Operation("Close", &TakesPanel::Close)
        .Operation("PrevPage", &TakesPanel::PrevPage)
        .Operation("NextPage", &TakesPanel::NextPage);
    // The scene's names count rows from 1 and the code from 0, so row 0 is bound as row1Name and
    // Play1. A change of kRows changes the set of names a scene can use.
    for (int r = 0; r < kRows; ++r) {
        const std::string n = std::to_string(r + 1);
        // The row number is captured by value in each lambda below, because they are called with a
        // panel after the loop has moved on.
        const auto i = static_cast<size_t>(r);
        type.FieldAt<engine::SceneObject*>(
            "row" + n, [i](TakesPanel & p) -> auto& { return p.rows[i].object; });
        type.FieldAt<engine::TextLabel*>(
            "row" + n + "Name", [i](TakesPanel & p) -> auto& { return p.rows[i].name; });
        type.FieldAt<engine::TextLabel*>(
            "row" + n + "Info", [i](TakesPanel & p) -> auto& { return p.rows[i].info; });
        type.FieldAt<engine::Image*>(
            "row" + n + "Play", [i](TakesPanel & p) -> auto& { return p.rows[i].play; });
        type.FieldAt<engine::Image*>(
            "row" + n + "Rename", [i](TakesPanel & p) -> auto& { return p.rows[i].rename; });
        type.Operation("Play" + n, std::function<void(TakesPanel&)>([r](TakesPanel& p) { p.Play(r); }));
        type.Operation("Rename" + n, std::function<void(TakesPanel&)>([r](TakesPanel& p) { p.Rename(r); }));
        type.Operation("Delete" + n, std::function<void(TakesPanel&)>([r](TakesPanel& p) { p.Delete(r); }));
        type.Operation("Export" + n, std::function<void(TakesPanel&)>([r](TakesPanel& p) { p.Export(r); }));
    }
}
