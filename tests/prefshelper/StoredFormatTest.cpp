// What the setters leave in the settings store, byte for byte and text for text, and what the getters
// make of it: records, 64-bit halves, bools, single vectors and their fallbacks, and the default getters.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <sstream>

#include "PrefshelperFixture.h"
#include "apptools/prefshelper/Prefshelper.h"
#include "platform/base/Base64.h"
#include "platform/runtime/UserSettings.h"
#include "platform/settings/SettingsStore.h"

using engine::Color;
using engine::Quaternion;
using engine::Vec2;
using engine::Vec3;
using prefstest::PrefshelperTest;

namespace {

// Writes bytes as uppercase pairs with single spaces, so {1, 254} becomes "01 FE". The width has
// to be set for each byte because a stream forgets it after one output, and the cast to int keeps
// a byte from being printed as a character.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i ? " " : "") << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
            << int(bytes[i]);
    return out.str();
}

// One value with its bytes and stored text worked out by hand. The ints {1, -2} give the type byte
// 01, then 01 00 00 00 and FE FF FF FF, little-endian: nine bytes, so twelve base64 characters
// without padding. Bools have a four-byte count and then bits from the lowest up: {true, false,
// true} is 101, the byte 05, and a ninth bool starts a second byte.
struct WorkedValue {
    const char* name;
    std::function<bool()> set;  // stores under "k"
    const char* recordHex;      // the record, or the string array header
    // The whole text under the key. For a string array that includes the bar and the joined
    // strings, and the bar stays even when there are none.
    const char* storedText;
    // Makes its own expectations on "k". It runs after set and inside the test, while the store is
    // open.
    std::function<void()> readBack;
};

// Lets GoogleTest name the case in its output instead of dumping the bytes of the struct.
void PrintTo(const WorkedValue& c, std::ostream* os) {
    *os << c.name;
}

class WorkedValueTest : public PrefshelperTest, public ::testing::WithParamInterface<WorkedValue> {};

// The text is compared before it is decoded, so a failure shows whether the bytes or only their
// encoding changed. Reading back comes last, and the empty log at the end covers both the setter
// and the getters.
TEST_P(WorkedValueTest, StoresTheRecordAndItsTextExactlyAndReadsItBack) {
    const WorkedValue& c = GetParam();
    ASSERT_TRUE(c.set());
    const std::string text = Stored("k");
    EXPECT_EQ(text, c.storedText);
    // The record is the base64 before the "|" of a string array entry, or the whole text.
    const auto decoded = engine::DecodeBase64(std::string_view(text).substr(0, text.find('|')));
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Hex(*decoded), c.recordHex);
    c.readBack();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

// clang-format off
const WorkedValue kWorkedValues[] = {
    {"IntArray", [] { return Prefshelper::SetIntArray("k", {1, -2}); },
     "01 01 00 00 00 FE FF FF FF", "AQEAAAD+////",
     [] { EXPECT_EQ(Prefshelper::GetIntArray("k"), (std::vector<int32_t>{1, -2})); }},
    {"EmptyIntArray", [] { return Prefshelper::SetIntArray("k", {}); },
     "01", "AQ==",
     [] { EXPECT_TRUE(Prefshelper::GetIntArray("k").empty()); }},
    {"Vector2", [] { return Prefshelper::SetVector2("k", {1.5f, -2}); },
     "00 00 00 C0 3F 00 00 00 C0", "AAAAwD8AAADA",
     [] {
         // The default differs from the stored value, so a key wrongly taken as missing would show
         // up as {9, 9}.
         EXPECT_EQ(Prefshelper::GetVector2("k", Vec2{9, 9}), (Vec2{1.5f, -2}));
         // The same text also reads as a float array: a single Vector2 has type byte 00, not the
         // 04 of a Vector2 array.
         EXPECT_EQ(Prefshelper::GetFloatArray("k"), (std::vector<float>{1.5f, -2}));
     }},
    {"ColorArray", [] { return Prefshelper::SetColorArray("k", {Color{1, 0.5f, 0, 1}}); },
     "07 00 00 80 3F 00 00 00 3F 00 00 00 00 00 00 80 3F", "BwAAgD8AAAA/AAAAAAAAgD8=",
     [] { EXPECT_EQ(Prefshelper::GetColorArray("k"), (std::vector<Color>{{1, 0.5f, 0, 1}})); }},
    {"BoolArray", [] { return Prefshelper::SetBoolArray("k", {true, false, true}); },
     "02 03 00 00 00 05", "AgMAAAAF",
     [] { EXPECT_EQ(Prefshelper::GetBoolArray("k"), (std::vector<bool>{true, false, true})); }},
    {"EmptyBoolArray", [] { return Prefshelper::SetBoolArray("k", {}); },
     "02 00 00 00 00", "AgAAAAA=",
     [] { EXPECT_TRUE(Prefshelper::GetBoolArray("k").empty()); }},
    {"StringArray", [] { return Prefshelper::SetStringArray("k", {"ab", "", "c"}); },
     "03 02 00 01", "AwIAAQ==|abc",
     [] { EXPECT_EQ(Prefshelper::GetStringArray("k"), (std::vector<std::string>{"ab", "", "c"})); }},
    {"EmptyStringArray",
     [] { return Prefshelper::SetStringArray("k", std::vector<Prefshelper::StringEntry>{}); },
     "03", "Aw==|",
     [] { EXPECT_TRUE(Prefshelper::GetStringArray("k").empty()); }},
    // The other types, by the same layout.
    {"FloatArray", [] { return Prefshelper::SetFloatArray("k", {-0.0f, 1}); },
     "00 00 00 00 80 00 00 80 3F", "AAAAAIAAAIA/",
     [] {
         const auto f = Prefshelper::GetFloatArray("k");
         ASSERT_EQ(f.size(), 2u);
         // An equality check would not do here, as -0 compares equal to 0. In the record the sign
         // is the 80 that ends the first float.
         EXPECT_TRUE(std::signbit(f[0])) << "-0 keeps its sign bit";
         EXPECT_EQ(f[1], 1);
     }},
    {"Vector2Array", [] { return Prefshelper::SetVector2Array("k", {Vec2{1, 2}}); },
     "04 00 00 80 3F 00 00 00 40", "BAAAgD8AAABA",
     [] { EXPECT_EQ(Prefshelper::GetVector2Array("k"), (std::vector<Vec2>{{1, 2}})); }},
    {"Vector3Array", [] { return Prefshelper::SetVector3Array("k", {Vec3{1, 2, -1}}); },
     "05 00 00 80 3F 00 00 00 40 00 00 80 BF", "BQAAgD8AAABAAACAvw==",
     [] { EXPECT_EQ(Prefshelper::GetVector3Array("k"), (std::vector<Vec3>{{1, 2, -1}})); }},
    {"QuaternionArray", [] { return Prefshelper::SetQuaternionArray("k", {Quaternion{0, 0, 0, 1}}); },
     "06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F", "BgAAAAAAAAAAAAAAAAAAgD8=",
     [] { EXPECT_EQ(Prefshelper::GetQuaternionArray("k"), (std::vector<Quaternion>{{0, 0, 0, 1}})); }},
    {"Vector3", [] { return Prefshelper::SetVector3("k", {1, 2, -1}); },
     "00 00 00 80 3F 00 00 00 40 00 00 80 BF", "AAAAgD8AAABAAACAvw==",
     [] { EXPECT_EQ(Prefshelper::GetVector3("k"), (Vec3{1, 2, -1})); }},
    {"Quaternion", [] { return Prefshelper::SetQuaternion("k", {0.5f, 0, 0, -1}); },
     "00 00 00 00 3F 00 00 00 00 00 00 00 00 00 00 80 BF", "AAAAAD8AAAAAAAAAAAAAgL8=",
     [] { EXPECT_EQ(Prefshelper::GetQuaternion("k"), (Quaternion{0.5f, 0, 0, -1})); }},
    {"Color", [] { return Prefshelper::SetColor("k", {1, 0.5f, 0, 1}); },
     "00 00 00 80 3F 00 00 00 3F 00 00 00 00 00 00 80 3F", "AAAAgD8AAAA/AAAAAAAAgD8=",
     [] { EXPECT_EQ(Prefshelper::GetColor("k"), (Color{1, 0.5f, 0, 1})); }},
    {"NineBoolsTakeTwoBytes", [] { return Prefshelper::SetBoolArray("k", {1, 0, 0, 0, 0, 0, 0, 1, 1}); },
     "02 09 00 00 00 81 01", "AgkAAACBAQ==",
     [] { EXPECT_EQ(Prefshelper::GetBoolArray("k"), (std::vector<bool>{1, 0, 0, 0, 0, 0, 0, 1, 1})); }},
    {"StringsOutsideTheBasicPlaneCountTwo",
     [] { return Prefshelper::SetStringArray("k", {"\xF0\x9F\xA5\x81", "é"}); },
     "03 02 01", "AwIB|\xF0\x9F\xA5\x81\xC3\xA9",
     [] { EXPECT_EQ(Prefshelper::GetStringArray("k"),
                    (std::vector<std::string>{"\xF0\x9F\xA5\x81", "é"})); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Prefshelper, WorkedValueTest, ::testing::ValuesIn(kWorkedValues),
                         [](const auto& info) { return std::string(info.param.name); });

// The name doubles as the key, so the cases do not overwrite each other's halves.
struct LongCase {
    const char* name;
    std::int64_t value;
    // The lower and upper 32 bits, each as the signed int that the store holds.
    std::int32_t low, high;
};

// The low half must be widened without its sign. For 2^31 it is stored as INT32_MIN with a high
// half of 0; sign-extending it would fill the upper bits with ones and give -2^31 instead.
TEST_F(PrefshelperTest, LongsAreTwoSignedHalvesAndTheLowHalfReadsBackUnsigned) {
    const LongCase cases[] = {
        {"TwoToThe32", std::int64_t{1} << 32, 0, 1},
        {"MinusOne", -1, -1, -1},
        {"TwoToThe31", std::int64_t{1} << 31, INT32_MIN, 0},
        {"Max", INT64_MAX, -1, INT32_MAX},
        {"Min", INT64_MIN, 0, INT32_MIN},
        {"Zero", 0, 0, 0},
    };
    for (const LongCase& c : cases) {
        Prefshelper::SetLong(c.name, c.value);
        // No case has a half equal to 7, so a half that was never written cannot pass by way of
        // the default.
        EXPECT_EQ(engine::UserSettings::GetInt(std::string(c.name) + "_lowBits", 7), c.low) << c.name;
        EXPECT_EQ(engine::UserSettings::GetInt(std::string(c.name) + "_highBits", 7), c.high) << c.name;
        EXPECT_EQ(Prefshelper::GetLong(c.name), c.value) << c.name;
        EXPECT_EQ(Prefshelper::GetLong(c.name, 12345), c.value) << c.name;
    }
}

TEST_F(PrefshelperTest, MissingLongHalvesFallBackEachOnItsOwn) {
    // The high half is 5, and the low half has its top bit set, so widening a fallback half with
    // its sign would be noticed as well.
    const std::int64_t fallback = (std::int64_t{5} << 32) | 0x80000001u;
    EXPECT_EQ(Prefshelper::GetLong("none"), 0);
    EXPECT_EQ(Prefshelper::GetLong("none", fallback), fallback);

    ASSERT_TRUE(engine::UserSettings::SetInt("high_highBits", 2));
    // The high half comes from the store and the low one from the fallback, giving 0x280000001.
    EXPECT_EQ(Prefshelper::GetLong("high", fallback), (std::int64_t{2} << 32) | 0x80000001u);
    EXPECT_EQ(Prefshelper::GetLong("high"), std::int64_t{2} << 32);

    ASSERT_TRUE(engine::UserSettings::SetInt("low_lowBits", -1));
    // Now the other way round: the stored -1 supplies 0xFFFFFFFF and the fallback supplies the 5.
    EXPECT_EQ(Prefshelper::GetLong("low", fallback), (std::int64_t{5} << 32) | 0xFFFFFFFFu);
    // With no fallback the missing high half is 0, so the stored -1 reads as 4294967295, not as
    // -1.
    EXPECT_EQ(Prefshelper::GetLong("low"), 0xFFFFFFFFll);
}

TEST_F(PrefshelperTest, BoolsAreOneAndZeroAndOnlyOneIsTrue) {
    EXPECT_FALSE(Prefshelper::GetBool("b"));
    EXPECT_TRUE(Prefshelper::GetBool("b", true));
    EXPECT_FALSE(Prefshelper::GetBool("b", false));
    EXPECT_FALSE(engine::UserSettings::HasKey("b")) << "getters with defaults never write";

    ASSERT_TRUE(Prefshelper::SetBool("b", true));
    // A bool is kept as an int, and the 7 would reveal a key that was not written.
    EXPECT_EQ(engine::UserSettings::GetInt("b", 7), 1);
    EXPECT_TRUE(Prefshelper::GetBool("b"));
    ASSERT_TRUE(Prefshelper::SetBool("b", false));
    EXPECT_EQ(engine::UserSettings::GetInt("b", 7), 0);
    EXPECT_FALSE(Prefshelper::GetBool("b", true));

    // A present value other than 1 is false, even when the caller's default is true. The default
    // counts only for a missing key.
    ASSERT_TRUE(engine::UserSettings::SetInt("b", 2));
    EXPECT_FALSE(Prefshelper::GetBool("b"));
    EXPECT_FALSE(Prefshelper::GetBool("b", true));
}

TEST_F(PrefshelperTest, SingleValuesReadOtherWidthsByTheirFirstComponentsOrFallBack) {
    // Stored as three floats. A getter that needs fewer takes the first ones, so Vector2 gets {1,
    // 2}; Color and Quaternion need four and give their fixed fallbacks, zeros and the identity
    // rotation.
    ASSERT_TRUE(Prefshelper::SetVector3("v3", {1, 2, 3}));
    EXPECT_EQ(Prefshelper::GetVector2("v3", Vec2{9, 9}), (Vec2{1, 2}));
    EXPECT_EQ(Prefshelper::GetColor("v3"), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Prefshelper::GetQuaternion("v3"), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(Prefshelper::GetColor("v3", Color{1, 1, 1, 1}), (Color{0, 0, 0, 0}))
        << "a present key takes the fallback, not the default";

    ASSERT_TRUE(Prefshelper::SetVector2("v2", {1, 2}));
    // Two floats cannot fill three components, and the result is the whole fallback, not {1, 2,
    // 0}.
    EXPECT_EQ(Prefshelper::GetVector3("v2"), (Vec3{0, 0, 0}));

    ASSERT_TRUE(Prefshelper::SetColor("c", {0.1f, 0.2f, 0.3f, 0.4f}));
    // Single colours and quaternions are both four plain floats, so either reads as the other.
    // Only the array forms carry a type of their own.
    EXPECT_EQ(Prefshelper::GetQuaternion("c"), (Quaternion{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Prefshelper::GetVector3("c"), (Vec3{0.1f, 0.2f, 0.3f}));

    // For a missing key the getters without a default give the same fixed values as for a record
    // that is too short.
    EXPECT_EQ(Prefshelper::GetVector3("none"), (Vec3{0, 0, 0}));
    EXPECT_EQ(Prefshelper::GetQuaternion("none"), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(Prefshelper::GetColor("none"), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Prefshelper::GetVector2("none", Vec2{4, 5}), (Vec2{4, 5}));
    EXPECT_EQ(Prefshelper::GetVector3("none", Vec3{4, 5, 6}), (Vec3{4, 5, 6}));
    EXPECT_EQ(Prefshelper::GetQuaternion("none", Quaternion{1, 0, 0, 0}), (Quaternion{1, 0, 0, 0}));
    EXPECT_EQ(Prefshelper::GetColor("none", Color{1, 0, 0, 1}), (Color{1, 0, 0, 1}));
    EXPECT_FALSE(engine::UserSettings::HasKey("none"));
}

TEST_F(PrefshelperTest, DefaultSizeGettersGiveDefaultsOnlyForAMissingKey) {
    EXPECT_EQ(Prefshelper::GetIntArray("none", 7, 3), (std::vector<int32_t>{7, 7, 7}));
    EXPECT_EQ(Prefshelper::GetFloatArray("none", 0.5f, 2), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(Prefshelper::GetVector2Array("none", Vec2{1, 2}, 1), (std::vector<Vec2>{{1, 2}}));
    EXPECT_EQ(Prefshelper::GetVector3Array("none", Vec3{1, 2, 3}, 2), (std::vector<Vec3>(2, Vec3{1, 2, 3})));
    EXPECT_EQ(Prefshelper::GetQuaternionArray("none", Quaternion{}, 1),
              (std::vector<Quaternion>{{0, 0, 0, 1}}));
    EXPECT_EQ(Prefshelper::GetColorArray("none", Color{0, 1, 0, 1}, 1), (std::vector<Color>{{0, 1, 0, 1}}));
    EXPECT_EQ(Prefshelper::GetBoolArray("none", true, 4), (std::vector<bool>(4, true)));
    // The default is handed back as it is and does not pass through the stored format, so its bar
    // is not taken as a separator.
    EXPECT_EQ(Prefshelper::GetStringArray("none", "x|y", 2), (std::vector<std::string>{"x|y", "x|y"}));
    EXPECT_TRUE(Prefshelper::GetIntArray("none", 7, 0).empty());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    EXPECT_FALSE(engine::UserSettings::HasKey("none")) << "getters with defaults never write";

    // A present key is read, even when what it holds is rejected.
    Put("corrupt", "AQEA");
    // "AQEA" is the bytes 01 01 00, and two bytes of data are no whole int. The result is empty,
    // not three sevens, because the key exists.
    EXPECT_TRUE(Prefshelper::GetIntArray("corrupt", 7, 3).empty());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"error: Corrupt preference file for corrupt"});
    ASSERT_TRUE(Prefshelper::SetIntArray("ints", {4}));
    // The size applies to the defaults alone; a stored array is neither padded nor cut to it.
    EXPECT_EQ(Prefshelper::GetIntArray("ints", 7, 3), (std::vector<int32_t>{4}));
    // The record of {4} is five bytes, long enough for a bool record, so it is the type that
    // fails. As a string array it fails earlier, for want of a bar, which is why the two messages
    // differ.
    EXPECT_TRUE(Prefshelper::GetBoolArray("ints", true, 3).empty());
    EXPECT_TRUE(Prefshelper::GetStringArray("ints", "d", 3).empty());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"error: ints is not a boolean array",
                                                   "error: Corrupt preference file for ints"}));

    // A negative size is refused whether the key is missing, as here, or present, as in the next
    // call.
    EXPECT_THROW(Prefshelper::GetIntArray("none", 7, -1), std::invalid_argument);
    EXPECT_THROW(Prefshelper::GetStringArray("ints", "d", -1), std::invalid_argument);
}

TEST_F(PrefshelperTest, SettersReportAWriteTheStoreRefuses) {
    // One byte over the longest key the store accepts, so the setters below fail because of the
    // key, whatever the value, empty arrays included.
    const std::string longKey(engine::SettingsStore::maxKeyBytes + 1, 'k');
    EXPECT_FALSE(Prefshelper::SetBool(longKey, true));
    EXPECT_FALSE(Prefshelper::SetIntArray(longKey, {1}));
    EXPECT_FALSE(Prefshelper::SetFloatArray(longKey, {1}));
    EXPECT_FALSE(Prefshelper::SetVector2(longKey, {1, 2}));
    EXPECT_FALSE(Prefshelper::SetVector3(longKey, {1, 2, 3}));
    EXPECT_FALSE(Prefshelper::SetQuaternion(longKey, {}));
    EXPECT_FALSE(Prefshelper::SetColor(longKey, {}));
    EXPECT_FALSE(Prefshelper::SetVector2Array(longKey, {}));
    EXPECT_FALSE(Prefshelper::SetVector3Array(longKey, {}));
    EXPECT_FALSE(Prefshelper::SetQuaternionArray(longKey, {}));
    EXPECT_FALSE(Prefshelper::SetColorArray(longKey, {}));
    EXPECT_FALSE(Prefshelper::SetBoolArray(longKey, {true}));
    EXPECT_FALSE(Prefshelper::SetStringArray(longKey, {"a"}));
    EXPECT_FALSE(engine::UserSettings::HasKey(longKey));

    // A text over the store's limit: 300,000 ints are 1.6 MB of base64.
    EXPECT_FALSE(Prefshelper::SetIntArray("big", std::vector<int32_t>(300000, 1)));
    // A refused write leaves no key behind, not even one with a shortened text.
    EXPECT_FALSE(engine::UserSettings::HasKey("big"));
    EXPECT_TRUE(Prefshelper::SetIntArray("fits", std::vector<int32_t>(100000, 1)));
    EXPECT_EQ(Prefshelper::GetIntArray("fits").size(), 100000u);

    // With no store open at all.
    app.reset();
    EXPECT_FALSE(Prefshelper::SetBool("b", true));
    EXPECT_FALSE(Prefshelper::SetIntArray("k", {1}));
    EXPECT_FALSE(Prefshelper::SetStringArray("k", {"a"}));
    EXPECT_TRUE(Prefshelper::GetIntArray("k").empty());
}

TEST_F(PrefshelperTest, ValuesReachTheFileByTheStoresOwnSaving) {
    ASSERT_TRUE(Prefshelper::SetIntArray("ints", {3, 4}));
    ASSERT_TRUE(Prefshelper::SetStringArray("strings", {"|", "\xF0\x9F\xA5\x81"}));
    Prefshelper::SetLong("long", -5);
    // This has to come before the file is opened below, as the values may still be only in memory
    // until then.
    app.reset();  // an engine shutting down saves what is unsaved

    // Reads the path given to the engine in SetUp through a store of its own, so what is seen is
    // the file and not the engine's state.
    auto store = engine::SettingsStore::Open(scratch / "settings.db");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("ints"), "AQMAAAAEAAAA");
    // The lengths are 1 and 2, the drum being two UTF-16 units. The first bar ends the header and
    // the second is the first string itself, so a reader must split at the first bar only.
    EXPECT_EQ(store->GetString("strings"),
              "AwEC|"
              "|\xF0\x9F\xA5\x81");
    // The lower 32 bits of -5 are 0xFFFFFFFB, again -5 as a signed int, and the upper 32 are all
    // ones, which is -1.
    EXPECT_EQ(store->GetInt("long_lowBits"), -5);
    EXPECT_EQ(store->GetInt("long_highBits"), -1);
}

}  // namespace
