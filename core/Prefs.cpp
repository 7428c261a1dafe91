#include "core/Prefs.h"

#include "core/Globals.h"
#include "platform/runtime/UserSettings.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

constexpr const char* kDrumsetKey = "drumset";
constexpr const char* kEarphonesKey = "ShowearphonesMSG";
constexpr const char* kLagOptKey = "LagOpt";

// A refused write is already logged by the store with its key and reason; the app has nothing to add
// and carries on with the values it holds.
void StoreBool(const std::string& key, bool value) {
    (void)engine::UserSettings::SetBool(key, value);
}

}  // namespace

void Prefs::LoadPrefs() {
    const std::string stored = engine::UserSettings::GetString(
        kDrumsetKey, std::string(Globals::StoredName(Globals::DrumSet::ROCK)));
    // A text that names no kit leaves the kit as it was.
    if (auto set = Globals::FromStoredName(stored)) Globals::drumset = *set;

    Globals::ShowEarphonesMsg = GetBool(kEarphonesKey, true);
    Globals::LagOpt = GetBool(kLagOptKey, true);
}

void Prefs::SavePrefs() {
    (void)engine::UserSettings::SetString(kDrumsetKey, Globals::StoredName(Globals::drumset));
    engine::UserSettings::Save();
    StoreBool(kEarphonesKey, Globals::ShowEarphonesMsg);
    StoreBool(kLagOptKey, Globals::LagOpt);
    engine::UserSettings::Save();
}

void Prefs::SetBool(const std::string& name, bool booleanValue) {
    StoreBool(name, booleanValue);
}

bool Prefs::GetBool(const std::string& name) {
    return engine::UserSettings::GetBool(name);
}

// Unlike the toolkit's getter, the default stands only for a missing key: a key that holds no integer
// reads as false.
bool Prefs::GetBool(const std::string& name, bool defaultValue) {
    if (!engine::UserSettings::HasKey(name)) return defaultValue;
    return engine::UserSettings::GetBool(name);
}

void Prefs::Register() {
    engine::ComponentRegistry::Global().Register<Prefs>("Prefs");
}
