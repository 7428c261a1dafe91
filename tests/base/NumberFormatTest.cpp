// Number parsing in the user's number format: the accepted shapes in full-stop and comma formats, and
// the format read from the locale the environment names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NumberFormat.h"
#include "tests/support/ScratchFolder.h"

// The C library keeps the folder list of LOCPATH, which only the locale test sets, for the life of the
// process; the leak checker is told that this is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its unmangled name, hence the C linkage, and reads one
    // suppression per line from the text.
    return "leak:argz_add_sep\n";
}

namespace engine {
namespace {

// The decimal separator comes first and the group separator second; swapping them turns this
// format into the one below.
const NumberFormat fullStop{".", ","};
const NumberFormat comma{",", "."};
// The French group separator, a narrow no-break space, is three bytes of UTF-8.
const NumberFormat commaAndThinSpace{",", "\u202f"};

// An expected value of nullopt means that the text must be refused, which is different from being
// read as zero.
struct ParseCase {
    const char* text;
    std::optional<float> expected;
};

// Compares floats exactly, so "0.1" must give the very float that the literal 0.1f gives. The
// check on has_value is an ASSERT because the dereference below needs a value; its failure also
// ends the remaining cases of the list.
void ExpectParses(const NumberFormat& format, const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        auto parsed = ParseFloat(c.text, format);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(*parsed, *c.expected);
        }
    }
}

// Group separators are dropped without checking group sizes, so "1,5" reads as 15 and "12,34,5" as
// 12345. They need a digit before them and may not stand in the fraction, which rules out ",5" and
// "1.5,0". Plain white space is trimmed at the ends but refused inside, and a no-break space is
// not trimmed.
TEST(NumberFormatTest, FullStopFormatAcceptsItsShapesAndRejectsOthers) {
    // The two ends of the range differ: 1e-50 is too small for a float and becomes zero, while
    // 1e39 is above the largest float, about 3.4e38, and is refused.
    ExpectParses(fullStop, {
                               {"1.10", 1.1f},
                               {"1.9", 1.9f},
                               {" 2 ", 2.0f},
                               {"\t2.5\n", 2.5f},
                               {"+1.5", 1.5f},
                               {"-3", -3.0f},
                               {"1,000.5", 1000.5f},
                               {"1,5", 15.0f},
                               {"12,34,5", 12345.0f},
                               {"1e3", 1000.0f},
                               {"2.5E-1", 0.25f},
                               {"-1.5e+2", -150.0f},
                               {".5", 0.5f},
                               {"5.", 5.0f},
                               {"0.1", 0.1f},
                               {"1e-50", 0.0f},
                               {"1.2.3", std::nullopt},
                               {"", std::nullopt},
                               {"   ", std::nullopt},
                               {"abc", std::nullopt},
                               {".", std::nullopt},
                               {"+", std::nullopt},
                               {"--1", std::nullopt},
                               {"+-1", std::nullopt},
                               {"- 1", std::nullopt},
                               {"1 2", std::nullopt},
                               {",5", std::nullopt},
                               {"1.5,0", std::nullopt},
                               {"1e", std::nullopt},
                               {"1e+", std::nullopt},
                               {"e3", std::nullopt},
                               {"1e3.5", std::nullopt},
                               {"0x10", std::nullopt},
                               {"1.5f", std::nullopt},
                               {"inf", std::nullopt},
                               {"nan", std::nullopt},
                               {"1e39", std::nullopt},
                               {"1\u00a0", std::nullopt},
                           });
}

// The same text means another number here: in "1.10" the full stop is a group separator and drops
// out, leaving 110. A second comma, or a full stop after the comma, is refused.
TEST(NumberFormatTest, CommaFormatReadsFullStopsAsGroups) {
    ExpectParses(comma, {
                            {"1.10", 110.0f},
                            {"1.9", 19.0f},
                            {"1,5", 1.5f},
                            {"1.000,25", 1000.25f},
                            {"-0,5", -0.5f},
                            {"1,5e2", 150.0f},
                            {"1,2,3", std::nullopt},
                            {"1,5.0", std::nullopt},
                        });
    // The three bytes of the separator have to be matched as a whole. One may trail the digits, as
    // in the last case, and the full stop is neither separator in this format, so "1.5" is
    // refused.
    ExpectParses(commaAndThinSpace, {
                                        {"1\u202f000,5", 1000.5f},
                                        {"1.5", std::nullopt},
                                        {"1\u202f", 1.0f},
                                    });
}

TEST(NumberFormatTest, SignOfZeroAndExtremesAreKept) {
    auto negativeZero = ParseFloat("-0", fullStop);
    ASSERT_TRUE(negativeZero);
    // Negative zero compares equal to zero, so the sign bit has to be looked at separately.
    EXPECT_TRUE(std::signbit(*negativeZero));
    // Too small for a float, so it becomes zero, but the minus must survive the underflow.
    auto tinyNegative = ParseFloat("-1e-60", fullStop);
    ASSERT_TRUE(tinyNegative);
    EXPECT_EQ(*tinyNegative, 0.0f);
    EXPECT_TRUE(std::signbit(*tinyNegative));
    // The largest finite float is still accepted; the limit lies between it and the refused 1e39.
    EXPECT_EQ(ParseFloat("3.4028235e38", fullStop), std::numeric_limits<float>::max());
    // These exponents do not fit a 32-bit integer. They must still count as huge, giving a refusal
    // here and zero in the next line, whatever the digits before them shift the value by.
    EXPECT_FALSE(ParseFloat("0.00001e99999999999999", fullStop));
    EXPECT_EQ(ParseFloat("100000e-99999999999999", fullStop), 0.0f);
}

// Sets environment variables for one test and puts the previous values back afterwards.
class ScopedEnvironment {
public:
    // A saved nullopt means that the variable did not exist, so it is removed again instead of
    // being left behind as an empty string.
    ~ScopedEnvironment() {
        for (auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    // A null value removes the variable for the length of the test.
    void Set(const std::string& name, const char* value) {
        // Just the first change of a name saves its old value. A test that sets LC_ALL five times
        // in a loop therefore gets back the value from before the test, not the one from the
        // fourth round.
        if (!saved.count(name)) {
            // Copied into a string at once, because the pointer from getenv may no longer hold the
            // old value after the setenv below.
            const char* old = std::getenv(name.c_str());
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

TEST(NumberFormatTest, TestingFormatWinsOverTheEnvironment) {
    ScopedEnvironment environment;
    environment.Set("LC_ALL", "C");
    // The override takes the place of the environment's format for calls that pass no format, so
    // "1.10" now reads as 110 although LC_ALL asks for C.
    SetNumberFormatForTesting(comma);
    EXPECT_EQ(ParseFloat("1.10"), 110.0f);
    EXPECT_EQ(CurrentNumberFormat().decimalSeparator, ",");
    // Clears the override, which would otherwise stay in force for later tests in the same
    // process; the next line shows that the environment counts again.
    SetNumberFormatForTesting(std::nullopt);
    EXPECT_EQ(ParseFloat("1.10"), 1.1f);
}

TEST(NumberFormatTest, PlainOrMissingLocalesFallBackToFullStopAndComma) {
    ScopedEnvironment environment;
    // With these two removed, an empty LC_ALL, which counts as not set, has no other variable to
    // fall through to, so the machine's own settings cannot decide the result.
    environment.Set("LC_NUMERIC", nullptr);
    environment.Set("LANG", nullptr);
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", ""}) {
        SCOPED_TRACE(name);
        environment.Set("LC_ALL", name);
        NumberFormat format = CurrentNumberFormat();
        EXPECT_EQ(format.decimalSeparator, ".");
        EXPECT_EQ(format.groupSeparator, ",");
    }
}

// Builds a German locale into a scratch folder with the C library's own tool, so the real reading of
// LC_NUMERIC is exercised without depending on which locales the machine has installed.
TEST(NumberFormatTest, ReadsSeparatorsOfTheLocaleTheEnvironmentNames) {
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE") ||
        std::system("command -v localedef >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the locale sources (Debian package locales) are not installed";
    std::filesystem::path folder = testsupport::ScratchRoot("core-locales");
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(folder / "de_DE.UTF-8" / "LC_NUMERIC")) {
        std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef exits with 1 over harmless warnings in some locale sources; the files it wrote are
        // what counts, and they are checked next.
        [[maybe_unused]] int status = std::system(command.c_str());
    }
    ASSERT_TRUE(std::filesystem::exists(folder / "de_DE.UTF-8" / "LC_NUMERIC"));

    ScopedEnvironment environment;
    environment.Set("LOCPATH", folder.c_str());
    environment.Set("LC_ALL", nullptr);
    environment.Set("LANG", "C");
    environment.Set("LC_NUMERIC", "de_DE.UTF-8");
    NumberFormat format = CurrentNumberFormat();
    EXPECT_EQ(format.decimalSeparator, ",");
    EXPECT_EQ(format.groupSeparator, ".");
    EXPECT_EQ(ParseFloat("1.10"), 110.0f);
    EXPECT_EQ(ParseFloat("1,5"), 1.5f);

    // LC_ALL outranks LC_NUMERIC.
    environment.Set("LC_ALL", "C");
    EXPECT_EQ(ParseFloat("1.10"), 1.1f);
}

}  // namespace
}  // namespace engine
