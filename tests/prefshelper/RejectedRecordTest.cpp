// Stored texts that are not what a getter expects: the exact messages and which comes first, the
// failures raised to the caller, and hostile texts (truncated records, negative or huge counts, headers
// longer than the text) that must end in an empty result, never in a read outside the record.
#include <gtest/gtest.h>

#include <functional>

#include "PrefshelperFixture.h"
#include "apptools/prefshelper/Prefshelper.h"
#include "platform/runtime/UserSettings.h"

using prefstest::PrefshelperTest;

namespace {

// Every getter of a record, by name, reduced to whether it gave an empty result.
const std::vector<std::pair<const char*, std::function<bool()>>>& Getters() {
    // All of these read the fixed key "k", so a caller has to put its text there first. The names
    // are matched against RejectCase::getter and must stay in step with the table below.
    static const std::vector<std::pair<const char*, std::function<bool()>>> getters = {
        {"Int32", [] { return Prefshelper::GetIntArray("k").empty(); }},
        {"Float", [] { return Prefshelper::GetFloatArray("k").empty(); }},
        {"Vector2", [] { return Prefshelper::GetVector2Array("k").empty(); }},
        {"Vector3", [] { return Prefshelper::GetVector3Array("k").empty(); }},
        {"Quaternion", [] { return Prefshelper::GetQuaternionArray("k").empty(); }},
        {"Color", [] { return Prefshelper::GetColorArray("k").empty(); }},
        {"Bool", [] { return Prefshelper::GetBoolArray("k").empty(); }},
        {"String", [] { return Prefshelper::GetStringArray("k").empty(); }},
    };
    return getters;
}

// One stored text, the getter that reads it and the error it must log. The same text can fail in
// two ways: "AAAAwD8AAADA" is a type byte 0 and 8 bytes of data. Read as Int32, 8 is a multiple of
// 4, so the type is what fails; read as Vector3, 8 is no multiple of 12, so the record counts as
// corrupt before its type matters.
struct RejectCase {
    const char* name;
    const char* stored;
    const char* getter;  // a name of Getters()
    // Without the "error: " prefix, which the test adds before comparing.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of its pointers.
void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class RejectedRecordTest : public PrefshelperTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedRecordTest, LogsOneExactErrorAndGivesAnEmptyResult) {
    const RejectCase& c = GetParam();
    Put("k", c.stored);
    bool found = false;
    for (const auto& [name, get] : Getters()) {
        // The string_view makes this a comparison of text, not of pointers. Getters that do not
        // match are not called, since their own errors would land in the same log.
        if (std::string_view(name) != c.getter) continue;
        found = true;
        EXPECT_TRUE(get());
    }
    // A misspelt getter name in the table would otherwise run no getter at all, and the case would
    // fail further down with a misleading empty log.
    ASSERT_TRUE(found) << c.getter;
    // Comparing the whole log, not searching it, also catches a second error for the same record.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{std::string("error: ") + c.message});
    EXPECT_EQ(Stored("k"), c.stored) << "a rejected record is left as it is";
}

// clang-format off
const RejectCase kRejectCases[] = {
    // Numeric records: the length test comes before the type test.
    {"FloatRecordReadAsInts", "AAAAwD8AAADA", "Int32", "k is not a Int32 array"},
    {"LengthNotFittingInts", "AQEAAA==", "Int32", "Corrupt preference file for k"},
    {"SingleVector3ReadAsVector3Array", "AAAAgD8AAABAAACAvw==", "Vector3", "k is not a Vector3 array"},
    {"SingleVector2ReadAsVector3Array", "AAAAwD8AAADA", "Vector3", "Corrupt preference file for k"},
    {"IntRecordReadAsFloats", "AQEAAAD+////", "Float", "k is not a Float array"},
    {"ColorRecordReadAsQuaternions", "BwAAgD8AAAA/AAAAAAAAgD8=", "Quaternion", "k is not a Quaternion array"},
    {"QuaternionRecordReadAsColors", "BgAAAAAAAAAAAAAAAAAAgD8=", "Color", "k is not a Color array"},
    {"Vector2RecordReadAsVector2Wrongly", "BAAAgD8AAAA=", "Vector2", "Corrupt preference file for k"},
    {"EmptyTextInts", "", "Int32", "Corrupt preference file for k"},
    {"EmptyTextFloats", "", "Float", "Corrupt preference file for k"},
    {"EmptyTextVector2", "", "Vector2", "Corrupt preference file for k"},
    {"EmptyTextVector3", "", "Vector3", "Corrupt preference file for k"},
    {"EmptyTextQuaternion", "", "Quaternion", "Corrupt preference file for k"},
    {"EmptyTextColor", "", "Color", "Corrupt preference file for k"},
    // Bool records.
    {"IntRecordReadAsBools", "AQEAAAD+////", "Bool", "k is not a boolean array"},
    {"EmptyTextBools", "", "Bool", "Corrupt preference file for k"},
    {"BoolRecordWithoutItsCount", "AgMA", "Bool", "Corrupt preference file for k"},
    {"ShortIntRecordReadAsBools", "AQ==", "Bool", "Corrupt preference file for k"},
    {"CountOfTwoBillionBools", "Av///38=", "Bool", "Corrupt preference file for k"},
    {"CountJustPastTheBound", "AgEAAQA=", "Bool", "Corrupt preference file for k"},
    // String entries.
    {"IntRecordReadAsStrings", "AQ==|abc", "String", "k is not a string array"},
    {"EmptyTextStrings", "", "String", "Corrupt preference file for k"},
    {"NoBar", "AwIAAQ==", "String", "Corrupt preference file for k"},
    {"BarBeforePositionFour", "Aw=|x", "String", "Corrupt preference file for k"},
    {"BarFirst", "|AwIAAQ==", "String", "Corrupt preference file for k"},
    {"HeaderLongerThanTheText", "AwMD|ab", "String", "Corrupt preference file for k"},
    {"LastEntryRunsPastTheText", "AwIAAQ==|ab", "String", "Corrupt preference file for k"},
    {"CountSplitsASurrogatePair", "AwE=|\xF0\x9F\xA5\x81", "String", "Corrupt preference file for k"},
    {"CountSplitsAPairAtTheEndOfTheEntries", "AwIB|a\xF0\x9F\xA5\x81", "String",
     "Corrupt preference file for k"},
    {"BarInsideTheBase64IsTheFirstBar", "Aw|IAAQ==|abc", "String", "Corrupt preference file for k"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Prefshelper, RejectedRecordTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefshelperTest, TextsThatAreNotBase64RaiseAFormatErrorWithNoMessage) {
    // Decoding is strict, down to the unused bits: in "AR==" the 12 bits are 000000 010001, which
    // give the byte 1 and leave 0001 over. The accepted spelling of that byte is "AQ==", whose
    // leftover bits are zero.
    const char* texts[] = {
        "hello",          // a plain text put under the key by other code
        "AQ",             // padding left out
        "AQ=",            // padding short
        "AQ===",          // too much padding
        "====",           // nothing but padding
        "AQ==AQ==",       // padding inside the text
        "AQ==\n",         // a line break
        " AQ==",          // whitespace
        "AQEA AAD+////",  // whitespace inside
        "AR==",           // bits past the last byte that are not zero
        "AQE=AQ==",       // padding inside the text
        "AQ-_",           // the URL-safe alphabet
        "AwIAAQ==|abc",   // a string array entry read as a record
        "\xC3\xA9\xC3\xA9",
    };
    for (const char* text : texts) {
        Put("k", text);
        for (const auto& [name, get] : Getters()) {
            // The string getter looks for a "|" before it decodes anything. A text such as "hello"
            // has none and is logged as corrupt instead of raising, and "AwIAAQ==|abc" is a
            // well-formed entry to it.
            if (std::string_view(name) == "String") continue;
            EXPECT_THROW(get(), Prefshelper::FormatError) << name << " on " << text;
        }
        EXPECT_THROW(Prefshelper::ShowArrayType("k"), Prefshelper::FormatError) << text;
        EXPECT_THROW(Prefshelper::GetVector3("k"), Prefshelper::FormatError) << text;
        EXPECT_THROW(Prefshelper::GetColor("k", {}), Prefshelper::FormatError) << text;
        // The getters with a default take the same path once the key exists. Here and in the
        // negative count test they are checked against RecordError, so one handler for that type
        // covers both failures.
        EXPECT_THROW(Prefshelper::GetIntArray("k", 1, 1), Prefshelper::RecordError) << text;
        // A format error is raised to the caller and not logged as well, unlike the rejections in
        // the table above.
        EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << text;
        EXPECT_EQ(Stored("k"), text);
    }
    // The header of a string array entry, when it is no base64.
    for (const char* text :
         {"!!!!|ab", "AwI |ab", "AwIAAQ=|abc", "AwIAAQ==\n|abc", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9|a"}) {
        // In these texts the bar stands at position four or later, counted from zero, so the part
        // before it does get decoded. An earlier bar ends in a logged error instead, as in
        // BarBeforePositionFour.
        Put("k", text);
        EXPECT_THROW(Prefshelper::GetStringArray("k"), Prefshelper::FormatError) << text;
        EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << text;
    }
}

TEST_F(PrefshelperTest, ANegativeBoolCountRaisesACountError) {
    // After the type byte 2 comes a signed 32-bit little-endian count: FF FF FF FF is -1, and 00
    // 00 00 80 is the lowest int. The third text is -1 again, followed by two bytes of bits, so
    // having data does not excuse a negative count.
    for (const char* text : {"Av////8=", "AgAAAIA=", "Av////8FBQ=="}) {
        Put("k", text);
        EXPECT_THROW(Prefshelper::GetBoolArray("k"), Prefshelper::CountError) << text;
        EXPECT_THROW(Prefshelper::GetBoolArray("k", true, 2), Prefshelper::RecordError) << text;
        EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << text;
    }
}

TEST_F(PrefshelperTest, ShortBoolRecordsReadTheMissingBoolsAsFalse) {
    // The bytes are 02, 0A 00 00 00 and FF: type, count and one byte of bits. Bits are taken from
    // the lowest up, so the first eight bools are true and the last two have no bit to read.
    Put("k", "AgoAAAD/");  // ten bools, eight bits present
    EXPECT_EQ(Prefshelper::GetBoolArray("k"), (std::vector<bool>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    Put("k", "AgIAAAD/");  // two bools, eight bits present: the others are dropped
    EXPECT_EQ(Prefshelper::GetBoolArray("k"), (std::vector<bool>{1, 1}));
    Put("k", "AgMAAAA=");  // three bools, no byte of bits
    EXPECT_EQ(Prefshelper::GetBoolArray("k"), (std::vector<bool>{0, 0, 0}));
    // At the bound: every missing bool reads as false; one more and the record is corrupt.
    Put("k", "AggAAQD/");  // 65536 + 8
    // The count may exceed the bits present by at most 65536. One byte of bits allows 65536 + 8 =
    // 65544 bools; CountJustPastTheBound has no bits and asks for 65537, one too many.
    const auto bools = Prefshelper::GetBoolArray("k");
    ASSERT_EQ(bools.size(), 65544u);
    EXPECT_TRUE(bools[7]);
    // Exactly eight true values means the 65536 bools without a bit all came out false.
    EXPECT_EQ(std::count(bools.begin(), bools.end(), true), 8);
    Put("k", "AgkAAQD/");  // 65536 + 9
    EXPECT_TRUE(Prefshelper::GetBoolArray("k").empty());
    // The log has not been taken since the start of the test, so this single error also shows that
    // the four short or overlong records before it were read without complaint.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"error: Corrupt preference file for k"});
}

TEST_F(PrefshelperTest, ShowArrayTypeLogsTheStoredTypeAtInformationLevel) {
    ASSERT_TRUE(Prefshelper::SetVector3Array("v", {{1, 2, 3}}));
    // A single vector is stored as a Float record of three floats, which is why it is reported as
    // a Float array below, unlike the Vector3 array under "v".
    ASSERT_TRUE(Prefshelper::SetVector3("single", {1, 2, 3}));
    ASSERT_TRUE(Prefshelper::SetBoolArray("bools", {true}));
    // Records of one byte, 9 and 255. Neither is a known type code, so the number itself is logged
    // in place of a name.
    Put("nine", "CQ==");
    Put("big", "/w==");
    Put("empty", "");
    Prefshelper::ShowArrayType("v");
    Prefshelper::ShowArrayType("single");
    Prefshelper::ShowArrayType("bools");
    Prefshelper::ShowArrayType("nine");
    Prefshelper::ShowArrayType("big");
    Prefshelper::ShowArrayType("empty");
    Prefshelper::ShowArrayType("missing");
    // Seven calls leave five lines: an empty text and a missing key log nothing, not even an
    // error.
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"info: v is a Vector3 array", "info: single is a Float array",
                                        "info: bools is a Bool array", "info: nine is a 9 array",
                                        "info: big is a 255 array"}));
    // Each text is a lone type byte with no data, enough because the type is read from the first
    // byte. Codes 0 to 7 have names, and 8 is the first that is shown as a number.
    for (auto [code, name] : std::vector<std::pair<const char*, const char*>>{{"AA==", "Float"},
                                                                              {"AQ==", "Int32"},
                                                                              {"Ag==", "Bool"},
                                                                              {"Aw==", "String"},
                                                                              {"BA==", "Vector2"},
                                                                              {"BQ==", "Vector3"},
                                                                              {"Bg==", "Quaternion"},
                                                                              {"Bw==", "Color"},
                                                                              {"CA==", "8"}}) {
        Put("t", code);
        Prefshelper::ShowArrayType("t");
        EXPECT_EQ(TakeLog(), std::vector<std::string>{std::string("info: t is a ") + name + " array"});
    }
}

TEST_F(PrefshelperTest, KeysHoldingAnotherKindReadAsTheEmptyText) {
    // The key exists but holds an int, so reading it as text yields an empty one. That is rejected
    // as corrupt, not raised as a format error, and the default in the third call is not used.
    ASSERT_TRUE(engine::UserSettings::SetInt("k", 1));
    EXPECT_TRUE(Prefshelper::GetIntArray("k").empty());
    EXPECT_TRUE(Prefshelper::GetStringArray("k").empty());
    EXPECT_TRUE(Prefshelper::GetIntArray("k", 5, 2).empty()) << "the key exists";
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"error: Corrupt preference file for k",
                                                   "error: Corrupt preference file for k",
                                                   "error: Corrupt preference file for k"}));
}

}  // namespace
