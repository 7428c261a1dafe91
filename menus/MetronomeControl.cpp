/*
 * Connects the metronome's buttons and labels to the shared Metronome state. Each handler passes a
 * change to Metronome and then calls Show, which reads the values back, so this component keeps no
 * tempo, beat count or level of its own. Handlers and fields are bound by name in Register. Some
 * handlers play the interface click first, while the tempo, level and tap handlers leave it out.
 */
#include "menus/MetronomeControl.h"

#include <string>

#include "core/GeneralAudio.h"
#include "core/Metronome.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/Transport.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

void MetronomeControl::OnCreate() {
    Metronome::Load(Context());
}

// Redraws everything from Metronome's current values. Each target is optional, so an instance with
// only some of the labels bound works too.
void MetronomeControl::Show() {
    if (icon) icon->sprite = Metronome::Running() ? sp_on : sp_off;
    if (tempoLabel) tempoLabel->text = std::to_string(Metronome::Tempo());
    if (panelTempo) panelTempo->text = std::to_string(Metronome::Tempo()) + " BPM";
    if (panelBeats) panelBeats->text = std::to_string(Metronome::Beats()) + " beats";
    if (panelLevel) panelLevel->text = "Level " + std::to_string(Metronome::Level());
}

void MetronomeControl::Click() {
    if (generalaudio) generalaudio->PlayClick();
}

void MetronomeControl::Toggle() {
    Click();
    // The running state is asked of Metronome at each press, so the button stays right even if
    // something else started or stopped it.
    if (Metronome::Running())
        Metronome::Stop(Context());
    else
        Metronome::Start(Context());
    Show();
}

void MetronomeControl::OpenPanel() {
    Click();
    // The labels are refreshed before the slide starts, so the panel does not come in with old
    // numbers.
    Show();
    if (animator) animator->Play("SlideIn");
}

void MetronomeControl::ClosePanel() {
    Click();
    if (animator) animator->Play("SlideOut");
}

void MetronomeControl::Slower() {
    // The new value is worked out from the current tempo and handed over as it is. Show then
    // displays what Metronome holds, not what was asked for.
    Metronome::SetTempo(Context(), Metronome::Tempo() - 1);
    Show();
}

void MetronomeControl::Faster() {
    Metronome::SetTempo(Context(), Metronome::Tempo() + 1);
    Show();
}

void MetronomeControl::MuchSlower() {
    Metronome::SetTempo(Context(), Metronome::Tempo() - 5);
    Show();
}

void MetronomeControl::MuchFaster() {
    Metronome::SetTempo(Context(), Metronome::Tempo() + 5);
    Show();
}

void MetronomeControl::Tap() {
    // No interface click: it would sound on the beat the drummer taps.
    const engine::Transport transport(Context().mixer);
    const int rate = transport.SampleRate();
    // Without a positive sample rate frames cannot be turned into seconds, so the tap is dropped
    // before the division.
    if (rate <= 0) return;
    // Taps are timed on the mixer's frame count, in seconds: at 48000 Hz, taps 24000 frames apart
    // are 0.5 s apart, which is 120 beats a minute. The cast to double keeps the fraction that
    // integer division would cut off.
    Metronome::Tap(Context(), static_cast<double>(transport.FramesMixed()) / rate);
    Show();
}

void MetronomeControl::FewerBeats() {
    Click();
    Metronome::SetBeats(Context(), Metronome::Beats() - 1);
    Show();
}

void MetronomeControl::MoreBeats() {
    Click();
    Metronome::SetBeats(Context(), Metronome::Beats() + 1);
    Show();
}

void MetronomeControl::Softer() {
    Metronome::SetLevel(Context(), Metronome::Level() - 1);
    Show();
}

void MetronomeControl::Louder() {
    Metronome::SetLevel(Context(), Metronome::Level() + 1);
    Show();
}

void MetronomeControl::Register() {
    // The strings are the names by which fields and operations are looked up, so renaming a member
    // must leave its string alone unless whatever refers to it changes too.
    engine::ComponentRegistry::Global()
        .Register<MetronomeControl>("MetronomeControl")
        .Field("generalaudio", &MetronomeControl::generalaudio)
        .Field("icon", &MetronomeControl::icon)
        .Field("sp_on", &MetronomeControl::sp_on)
        .Field("sp_off", &MetronomeControl::sp_off)
        .Field("tempoLabel", &MetronomeControl::tempoLabel)
        .Field("animator", &MetronomeControl::animator)
        .Field("panelTempo", &MetronomeControl::panelTempo)
        .Field("panelBeats", &MetronomeControl::panelBeats)
        .Field("panelLevel", &MetronomeControl::panelLevel)
        .Operation("Toggle", &MetronomeControl::Toggle)
        .Operation("OpenPanel", &MetronomeControl::OpenPanel)
        .Operation("ClosePanel", &MetronomeControl::ClosePanel)
        .Operation("Slower", &MetronomeControl::Slower)
        .Operation("Faster", &MetronomeControl::Faster)
        .Operation("MuchSlower", &MetronomeControl::MuchSlower)
        .Operation("MuchFaster", &MetronomeControl::MuchFaster)
        .Operation("Tap", &MetronomeControl::Tap)
        .Operation("FewerBeats", &MetronomeControl::FewerBeats)
        .Operation("MoreBeats", &MetronomeControl::MoreBeats)
        .Operation("Softer", &MetronomeControl::Softer)
        .Operation("Louder", &MetronomeControl::Louder);
}
