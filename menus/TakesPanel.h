// The takes panel, reached from the main menu, in the look of the settings panel: the kept takes, newest
// first, three to a page, each with its name, date, length and kit and buttons to play it back (through
// the app's mixer, sample-exact, while the kit stays playable), rename it (typed on the keyboard, Enter or
// the button again to finish), delete it (after a question) and export it (a MIDI file and a WAV file in
// the takes' export folder, which is then shown in the system's file manager where there is one). Its
// buttons join the key navigation of TV remotes. Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/Take.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

class GeneralAudio;
class Rockset;
class Jazzset;
class Metalset;

namespace engine {
class Animator;
class Image;
class SceneObject;
class TextLabel;
}  // namespace engine

class TakesPanel : public engine::Component {
public:
    static constexpr int kRows = 3;

    GeneralAudio* generalaudio = nullptr;
    engine::Animator* animator = nullptr;
    Rockset* rockset = nullptr;
    Jazzset* jazzset = nullptr;
    Metalset* metalset = nullptr;
    engine::TextLabel* statusText = nullptr;  // what is playing, what was exported, or that there are none
    engine::TextLabel* pageText = nullptr;    // "1 / 2"
    engine::Sprite sp_play, sp_stop, sp_rename, sp_done;
    struct Row {
        engine::SceneObject* object = nullptr;
        engine::TextLabel* name = nullptr;
        engine::TextLabel* info = nullptr;
        engine::Image* play = nullptr;
        engine::Image* rename = nullptr;
    };
    std::array<Row, kRows> rows;

    void OnFrame() override;

    // Reads the takes afresh and slides the panel in; Close slides it out (a take playing plays on).
    void Open();
    void Close();
    void PrevPage();
    void NextPage();
    void Play(int row);
    void Rename(int row);
    void Delete(int row);
    void Export(int row);

    static void Register();

private:
    void Click();
    void Show();
    Take* TakeAt(int row);
    void FinishRename();
    void TypeKeys();
    // A window's loop at rest sleeps up to half a second between frames; while a take plays, frames keep
    // coming so that every hit reaches the mixer ahead of its place.
    engine::Routine KeepFrames();
    bool keepingFrames = false;

    std::vector<Take> takes;
    int page = 0;
    int editing = -1;  // the row being renamed
    std::string edited;
    bool untouched = false;  // the name as it was: the first key typed replaces it
    std::string status;
};
