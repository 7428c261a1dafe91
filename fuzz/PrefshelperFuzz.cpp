// libFuzzer entry for the typed preference getters: any text at all stored under a key must end, in every
// getter, in a value, an empty result with a logged error, or a Prefshelper::RecordError; never in a crash,
// a read outside the record, another exception or undefined behaviour. What a getter accepts must also
// be what its setter writes: a numeric record re-encodes to the very text stored, and bools and strings
// read back as read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apptools/prefshelper/Prefshelper.h"
#include "platform/base/Log.h"
#include "platform/base/Utf16.h"
#include "platform/runtime/UserSettings.h"

namespace {

int errors = 0;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Runs a getter; true when it accepted the record (no error logged, nothing raised).
template <class Get>
bool Accepted(Get get) {
    const int before = errors;
    try {
        get();
    } catch (const Prefshelper::RecordError&) {
        return false;
    }
    return errors == before;
}

void Store(std::string_view text) {
    Check(engine::UserSettings::SetString("k", text));
}

std::string Stored() {
    return engine::UserSettings::GetString("k");
}

// A numeric getter that accepts the text must give back an array whose record is exactly that text.
template <class Get, class Set>
void CheckNumeric(std::string_view text, Get get, Set set) {
    Store(text);
    decltype(get("k")) read;
    if (!Accepted([&] { read = get("k"); })) return;
    Check(set("echo", read));
    Check(engine::UserSettings::GetString("echo") == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::SetLogSink([](engine::LogLevel level, std::string_view) {
            if (level == engine::LogLevel::Error) ++errors;
        });
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    CheckNumeric(
        text, [](auto k) { return Prefshelper::GetIntArray(k); }, &Prefshelper::SetIntArray);
    CheckNumeric(
        text, [](auto k) { return Prefshelper::GetFloatArray(k); }, &Prefshelper::SetFloatArray);
    CheckNumeric(
        text, [](auto k) { return Prefshelper::GetVector2Array(k); }, &Prefshelper::SetVector2Array);
    CheckNumeric(
        text, [](auto k) { return Prefshelper::GetVector3Array(k); }, &Prefshelper::SetVector3Array);
    CheckNumeric(
        text, [](auto k) { return Prefshelper::GetQuaternionArray(k); }, &Prefshelper::SetQuaternionArray);
    CheckNumeric(
        text, [](auto k) { return Prefshelper::GetColorArray(k); }, &Prefshelper::SetColorArray);

    Store(text);
    std::vector<bool> bools;
    if (Accepted([&] { bools = Prefshelper::GetBoolArray("k"); })) {
        // A record holds at most size * 3 / 4 bytes; the count may pass its bits only by the bound.
        Check(static_cast<std::int64_t>(bools.size()) <=
              8 * static_cast<std::int64_t>(size) + Prefshelper::maxMissingBools);
        Check(Prefshelper::SetBoolArray("echo", bools));
        Check(Prefshelper::GetBoolArray("echo") == bools);
    }

    std::vector<std::string> strings;
    if (Accepted([&] { strings = Prefshelper::GetStringArray("k"); })) {
        for (const std::string& s : strings) {
            const std::u16string units = engine::Utf8ToUtf16(s);
            Check(units.size() <= Prefshelper::maxStringLength);
            Check(engine::Utf16ToUtf8(units) == s);  // well-formed UTF-8
        }
        Check(Prefshelper::SetStringArray("echo", strings));
        Check(Prefshelper::GetStringArray("echo") == strings);
    }

    // The remaining getters, for their own paths through the same text.
    Accepted([] { Prefshelper::GetVector3("k"); });
    Accepted([] { Prefshelper::GetQuaternion("k"); });
    Accepted([] { Prefshelper::GetColor("k"); });
    Accepted([] { Prefshelper::GetVector2("k", {1, 2}); });
    Accepted([] { Prefshelper::GetVector3("k", {}); });
    Accepted([] { Prefshelper::GetQuaternion("k", {}); });
    Accepted([] { Prefshelper::GetColor("k", {}); });
    Accepted([] { Prefshelper::GetIntArray("k", 1, 2); });
    Accepted([] { Prefshelper::GetFloatArray("k", 1, 2); });
    Accepted([] { Prefshelper::GetVector2Array("k", {}, 2); });
    Accepted([] { Prefshelper::GetVector3Array("k", {}, 2); });
    Accepted([] { Prefshelper::GetQuaternionArray("k", {}, 2); });
    Accepted([] { Prefshelper::GetColorArray("k", {}, 2); });
    Accepted([] { Prefshelper::GetBoolArray("k", true, 2); });
    Accepted([] { Prefshelper::GetStringArray("k", "d", 2); });
    Accepted([] { Prefshelper::ShowArrayType("k"); });
    Check(Stored() == text);  // no getter writes

    // The text's first bytes as the two halves of a 64-bit integer, and as a bool.
    if (size >= 8) {
        std::int32_t low = 0, high = 0;
        for (int i = 0; i < 4; ++i) {
            low |= static_cast<std::int32_t>(static_cast<std::uint32_t>(data[i]) << (8 * i));
            high |= static_cast<std::int32_t>(static_cast<std::uint32_t>(data[4 + i]) << (8 * i));
        }
        Check(engine::UserSettings::SetInt("n_lowBits", low));
        Check(engine::UserSettings::SetInt("n_highBits", high));
        const std::int64_t value = Prefshelper::GetLong("n");
        Check(Prefshelper::GetLong("n", -7) == value);
        Prefshelper::SetLong("m", value);
        Check(engine::UserSettings::GetInt("m_lowBits") == low &&
              engine::UserSettings::GetInt("m_highBits") == high);
        Check(engine::UserSettings::SetInt("b", low));
        Check(Prefshelper::GetBool("b") == (low == 1) && Prefshelper::GetBool("b", true) == (low == 1));
    }
    return 0;
}
