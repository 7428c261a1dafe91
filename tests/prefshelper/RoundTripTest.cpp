// Random arrays of every type read back exactly as written, floats bit for bit (NaNs, infinities and
// -0 included) and strings of mixed scripts with characters outside the Basic Multilingual Plane. The
// seed comes from PULVANO_TEST_SEED when set and is printed either way.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>

#include "PrefshelperFixture.h"
#include "apptools/prefshelper/Prefshelper.h"
#include "platform/base/Utf16.h"

using engine::Color;
using engine::Quaternion;
using engine::Vec2;
using engine::Vec3;
using prefstest::PrefshelperTest;

namespace {

// Adds a seeded generator to the fixture. Every random choice in a test draws from it in a fixed
// order, so adding or moving a draw changes all the values after it for a given seed.
class RoundTripTest : public PrefshelperTest {
protected:
    void SetUp() override {
        // The engine has to be running first, because the base class opens the store that the
        // tests write to.
        PrefshelperTest::SetUp();
        const char* env = std::getenv("PULVANO_TEST_SEED");
        // An empty variable counts as unset. Text that does not begin with a number makes strtoull
        // return 0, which is then used as the seed.
        seed = env && *env ? std::strtoull(env, nullptr, 10) : std::random_device{}();
        std::cout << "PULVANO_TEST_SEED=" << seed << "\n";
        RecordProperty("seed", std::to_string(seed));
        random.seed(seed);
    }

    // Both ends are included, so empty arrays and empty strings turn up too.
    std::size_t Length(std::size_t most = 40) {
        return std::uniform_int_distribution<std::size_t>(0, most)(random);
    }

    // Any 32-bit pattern, with the awkward ones (NaN, infinities, -0, denormals) among them.
    float AnyFloat() {
        // Cases 0 to 4 take one draw in eight each; the remaining three in eight use a raw 32-bit
        // pattern.
        switch (random() % 8) {
            case 0:
                // All exponent bits and the top fraction bit are set, so this is a quiet NaN
                // whatever the random 22 bits are. They vary its payload, which must survive as
                // well.
                return std::bit_cast<float>(static_cast<std::uint32_t>(0x7FC00000u | (random() & 0x3FFFFF)));
            case 1:
                return random() % 2 ? INFINITY : -INFINITY;
            case 2:
                return random() % 2 ? 0.0f : -0.0f;
            case 3:
                // The mask clears the exponent and keeps sign and fraction, giving a denormal, or
                // a signed zero when the fraction is 0.
                return std::bit_cast<float>(static_cast<std::uint32_t>(random() & 0x807FFFFFu));
            case 4:
                return std::uniform_real_distribution<float>(-1, 1)(random);
            default:
                return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        }
    }

    // Characters from several scripts, "|" and characters outside the Basic Multilingual Plane, within
    // the 255 code units a string may have.
    std::string AnyString() {
        static const char32_t pool[] = {U'a',     U'Z',  U'0',   U'|',   U' ',    U'=',    U'/',    U'+',
                                        0xE9,     0x3B2, 0x416,  0x5D0,  0x645,   0x915,   0x4E2D,  0x3042,
                                        0xD55C,   0x301, 0xFFFD, 0xFEFF, 0x1F941, 0x1F600, 0x10348, 0x20BB7,
                                        0x10FFFF, 0x7F,  0x80,   0x7FF,  0x800};
        std::u32string chars;
        // A limit, not the exact length. Lengths are counted in UTF-16 units because the string
        // header keeps one byte per string, hence 255.
        const std::size_t units = Length(255);
        std::size_t used = 0;
        while (true) {
            const char32_t c = pool[random() % std::size(pool)];
            const std::size_t width = c > 0xFFFF ? 2 : 1;
            // The first character that does not fit ends the string, which may leave it one unit
            // short: with a limit of 5 and 4 used, a character of width 2 stops it at 4.
            if (used + width > units) break;
            chars += c;
            used += width;
        }
        std::u16string u16;
        for (char32_t c : chars) {
            if (c > 0xFFFF) {
                // Splits the character into a surrogate pair. For U+1F941, taking off 0x10000
                // leaves 0xF941; its upper bits 0x3E give D83E and its lower ten bits 0x141 give
                // DD41.
                u16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                u16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                u16 += static_cast<char16_t>(c);
            }
        }
        return engine::Utf16ToUtf8(u16);
    }

    std::uint64_t seed = 0;
    std::mt19937_64 random;
};

// Comparing patterns is needed because a NaN is unequal to itself, while -0 and 0 are equal though
// their bits differ.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Components turns an element into a std::array of its floats, so one loop serves plain floats,
// vectors, quaternions and colours.
template <class T, class Components>
void ExpectSameBits(const std::vector<T>& written, const std::vector<T>& read, Components components) {
    // Guards the indexing below. A failed ASSERT leaves this helper only, and the calling test
    // goes on.
    ASSERT_EQ(written.size(), read.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto a = components(written[i]);
        const auto b = components(read[i]);
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(Bits(a[k]), Bits(b[k])) << "element " << i;
    }
}

TEST_F(RoundTripTest, EveryArrayTypeReadsBackAsWritten) {
    for (int round = 0; round < 30; ++round) {
        std::vector<std::int32_t> ints(Length());
        for (auto& i : ints) i = static_cast<std::int32_t>(random());
        std::vector<float> floats(Length());
        for (auto& f : floats) f = AnyFloat();
        std::vector<Vec2> vec2s(Length());
        for (auto& v : vec2s) v = {AnyFloat(), AnyFloat()};
        std::vector<Vec3> vec3s(Length());
        for (auto& v : vec3s) v = {AnyFloat(), AnyFloat(), AnyFloat()};
        std::vector<Quaternion> quats(Length());
        for (auto& q : quats) q = {AnyFloat(), AnyFloat(), AnyFloat(), AnyFloat()};
        std::vector<Color> colors(Length());
        for (auto& c : colors) c = {AnyFloat(), AnyFloat(), AnyFloat(), AnyFloat()};
        std::vector<bool> bools(Length(200));
        for (std::size_t i = 0; i < bools.size(); ++i) bools[i] = random() % 2;
        std::vector<std::string> strings(Length(20));
        for (auto& s : strings) s = AnyString();

        // Everything is written before anything is read, and each round reuses the same keys, so
        // remains of an earlier, longer array or a mix-up between keys would show.
        ASSERT_TRUE(Prefshelper::SetIntArray("ints", ints));
        ASSERT_TRUE(Prefshelper::SetFloatArray("floats", floats));
        ASSERT_TRUE(Prefshelper::SetVector2Array("vec2s", vec2s));
        ASSERT_TRUE(Prefshelper::SetVector3Array("vec3s", vec3s));
        ASSERT_TRUE(Prefshelper::SetQuaternionArray("quats", quats));
        ASSERT_TRUE(Prefshelper::SetColorArray("colors", colors));
        ASSERT_TRUE(Prefshelper::SetBoolArray("bools", bools));
        ASSERT_TRUE(Prefshelper::SetStringArray("strings", strings));

        EXPECT_EQ(Prefshelper::GetIntArray("ints"), ints);
        ExpectSameBits(floats, Prefshelper::GetFloatArray("floats"), [](float f) { return std::array{f}; });
        ExpectSameBits(vec2s, Prefshelper::GetVector2Array("vec2s"), [](Vec2 v) {
            return std::array{v.x, v.y};
        });
        ExpectSameBits(vec3s, Prefshelper::GetVector3Array("vec3s"), [](Vec3 v) {
            return std::array{v.x, v.y, v.z};
        });
        ExpectSameBits(quats, Prefshelper::GetQuaternionArray("quats"), [](Quaternion q) {
            return std::array{q.x, q.y, q.z, q.w};
        });
        ExpectSameBits(colors, Prefshelper::GetColorArray("colors"), [](Color c) {
            return std::array{c.r, c.g, c.b, c.a};
        });
        EXPECT_EQ(Prefshelper::GetBoolArray("bools"), bools);
        EXPECT_EQ(Prefshelper::GetStringArray("strings"), strings);

        // Single values and 64-bit integers.
        const Vec3 v3{AnyFloat(), AnyFloat(), AnyFloat()};
        ASSERT_TRUE(Prefshelper::SetVector3("v3", v3));
        const Vec3 r3 = Prefshelper::GetVector3("v3");
        EXPECT_EQ(Bits(r3.x), Bits(v3.x));
        EXPECT_EQ(Bits(r3.z), Bits(v3.z));
        // All 64 bits are random, so negative values and low halves with the top bit set both
        // occur.
        const auto wide = static_cast<std::int64_t>(random());
        Prefshelper::SetLong("long", wide);
        EXPECT_EQ(Prefshelper::GetLong("long"), wide);

        EXPECT_EQ(TakeLog(), std::vector<std::string>{});
        // Stops after the first bad round, so its report is not buried under later ones.
        if (HasFailure()) break;
    }
}

}  // namespace
