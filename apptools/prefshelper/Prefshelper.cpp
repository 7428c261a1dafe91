// Typed values over the settings store: the records, their base64 texts and the messages of rejected ones.
#include "apptools/prefshelper/Prefshelper.h"

#include <bit>
#include <limits>

#include "platform/base/Base64.h"
#include "platform/base/Log.h"
#include "platform/base/Utf16.h"
#include "platform/runtime/UserSettings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The type byte counts towards this limit, so an array of Vector3 at 12 bytes each may hold at
// most (2147483647 - 1) / 12 = 178956970 elements.
constexpr std::int64_t kMaxRecordBytes = std::numeric_limits<std::int32_t>::max();

// A code that names no array type falls out of the switch and comes back as its decimal text,
// which lets ShowArrayType report whatever byte a record starts with.
std::string TypeName(std::uint8_t code) {
    using ArrayType = Prefshelper::ArrayType;
    switch (static_cast<ArrayType>(code)) {
        case ArrayType::Float:
            return "Float";
        case ArrayType::Int32:
            return "Int32";
        case ArrayType::Bool:
            return "Bool";
        case ArrayType::String:
            return "String";
        case ArrayType::Vector2:
            return "Vector2";
        case ArrayType::Vector3:
            return "Vector3";
        case ArrayType::Quaternion:
            return "Quaternion";
        case ArrayType::Color:
            return "Color";
    }
    return std::to_string(code);
}

// Logging is all that happens here: the getter that found the damage goes on to return an empty
// result. A text that is not base64 takes the other path and ends in a FormatError from
// DecodeRecord.
void LogCorrupt(std::string_view key) {
    engine::LogError("Corrupt preference file for " + std::string(key));
}

// The record under the key, from its base64 text; a text that is not base64 is raised to the caller.
Bytes DecodeRecord(std::string_view key, std::string_view text) {
    auto bytes = engine::DecodeBase64(text);
    if (!bytes)
        throw Prefshelper::FormatError("the text stored under " + std::string(key) + " is not base64");
    return std::move(*bytes);
}

// The getters with a default call this before they look for the key, so a negative size is refused
// even when a stored array would have made the size irrelevant. Zero is allowed and gives an empty
// default.
void RequireSize(std::int32_t defaultSize) {
    if (defaultSize < 0)
        throw std::invalid_argument("a default array size must not be negative (" +
                                    std::to_string(defaultSize) + ")");
}

std::string StringAfter(std::string_view key, const char* suffix) {
    return std::string(key) + suffix;
}

}  // namespace

// These four statics are the cursor shared by every record read or written. Initialize must run
// before the first element of a record, and two records must not be processed at once, since each
// would move the other's position.
std::int32_t Prefshelper::endianDiff1 = 0;
std::int32_t Prefshelper::endianDiff2 = 0;
// Position 0 holds the type code, so the payload starts at 1.
std::int32_t Prefshelper::idx = 1;
// Staging area for one 32-bit value on its way between a number and the record.
std::array<std::uint8_t, 4> Prefshelper::byteBlock{};

// ---- Bools and 64-bit integers ----

bool Prefshelper::SetBool(std::string_view name, bool value) {
    return engine::UserSettings::SetBool(name, value);
}

bool Prefshelper::GetBool(std::string_view name) {
    return engine::UserSettings::GetBool(name);
}

bool Prefshelper::GetBool(std::string_view name, bool defaultValue) {
    return engine::UserSettings::GetBool(name, defaultValue);
}

// The value is kept as two 32-bit entries, so "score" becomes "score_lowBits" and
// "score_highBits". Nothing is written under the bare key, and a HasKey test on it does not find
// the number.
void Prefshelper::SetLong(std::string_view key, std::int64_t value) {
    std::int32_t lowBits = 0, highBits = 0;
    SplitLong(value, lowBits, highBits);
    // A refused write is logged by the store; this operation reports nothing.
    (void)engine::UserSettings::SetInt(StringAfter(key, "_lowBits"), lowBits);
    (void)engine::UserSettings::SetInt(StringAfter(key, "_highBits"), highBits);
}

std::int64_t Prefshelper::GetLong(std::string_view key) {
    return GetLong(key, 0);
}

// The default is split the same way as a stored value, so each half has its own fallback; with
// neither half stored, the two fallbacks join up into the default again.
std::int64_t Prefshelper::GetLong(std::string_view key, std::int64_t defaultValue) {
    std::int32_t defaultLow = 0, defaultHigh = 0;
    SplitLong(defaultValue, defaultLow, defaultHigh);
    const std::int32_t lowBits = engine::UserSettings::GetInt(StringAfter(key, "_lowBits"), defaultLow);
    const std::int32_t highBits = engine::UserSettings::GetInt(StringAfter(key, "_highBits"), defaultHigh);
    // Both halves pass through an unsigned 32-bit type before they are widened. A low half of -1
    // must add 0x00000000FFFFFFFF; widened with its sign it would set all upper bits and drown the
    // high half. High 1 and low -1 give 8589934591.
    const std::uint64_t combined = static_cast<std::uint64_t>(static_cast<std::uint32_t>(highBits)) << 32 |
                                   static_cast<std::uint32_t>(lowBits);
    return static_cast<std::int64_t>(combined);
}

// Cuts the bit pattern, not the numeric value: 4294967298 gives high 1 and low 2, and -1 gives -1
// in both halves.
void Prefshelper::SplitLong(std::int64_t input, std::int32_t& lowBits, std::int32_t& highBits) {
    const auto bits = static_cast<std::uint64_t>(input);
    lowBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    highBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
}

// ---- Single vectors, quaternions and colours ----

bool Prefshelper::SetVector2(std::string_view key, engine::Vec2 vector) {
    // A single vector is saved as a Float array of its components, here 1 + 4 * 2 = 9 bytes. The
    // record therefore carries the Float type code, and GetVector2 reads it back through
    // GetFloatArray.
    return SetFloatArray(key, {vector.x, vector.y});
}

bool Prefshelper::SetVector3(std::string_view key, engine::Vec3 vector) {
    return SetFloatArray(key, {vector.x, vector.y, vector.z});
}

bool Prefshelper::SetQuaternion(std::string_view key, engine::Quaternion vector) {
    return SetFloatArray(key, {vector.x, vector.y, vector.z, vector.w});
}

bool Prefshelper::SetColor(std::string_view key, engine::Color color) {
    // The record has the same shape as that of a quaternion, four floats under the Float code, so
    // nothing stored tells the two apart; the caller has to pair each setter with its own getter.
    return SetFloatArray(key, {color.r, color.g, color.b, color.a});
}

engine::Vec2 Prefshelper::GetVector2(std::string_view key) {
    const auto f = GetFloatArray(key);
    // A missing key, a corrupt record and a record of another type all arrive as an empty list and
    // end here as the zero vector. Surplus floats are ignored: a stored Vector3 would give its x
    // and y.
    if (f.size() < 2) return {0, 0};
    return {f[0], f[1]};
}

engine::Vec3 Prefshelper::GetVector3(std::string_view key) {
    const auto f = GetFloatArray(key);
    if (f.size() < 3) return {0, 0, 0};
    return {f[0], f[1], f[2]};
}

engine::Quaternion Prefshelper::GetQuaternion(std::string_view key) {
    const auto f = GetFloatArray(key);
    // The fallback is the identity and not four zeros, because a quaternion of zeros describes no
    // rotation.
    if (f.size() < 4) return engine::Quaternion::Identity();
    return {f[0], f[1], f[2], f[3]};
}

engine::Color Prefshelper::GetColor(std::string_view key) {
    const auto f = GetFloatArray(key);
    if (f.size() < 4) return {0, 0, 0, 0};
    return {f[0], f[1], f[2], f[3]};
}

engine::Vec2 Prefshelper::GetVector2(std::string_view key, engine::Vec2 defaultValue) {
    // The default stands in for a missing key only. A key that exists but holds a corrupt or
    // differently typed record gives the zero vector of the plain getter; the other three types
    // follow the same pattern.
    return engine::UserSettings::HasKey(key) ? GetVector2(key) : defaultValue;
}

engine::Vec3 Prefshelper::GetVector3(std::string_view key, engine::Vec3 defaultValue) {
    return engine::UserSettings::HasKey(key) ? GetVector3(key) : defaultValue;
}

engine::Quaternion Prefshelper::GetQuaternion(std::string_view key, engine::Quaternion defaultValue) {
    return engine::UserSettings::HasKey(key) ? GetQuaternion(key) : defaultValue;
}

engine::Color Prefshelper::GetColor(std::string_view key, engine::Color defaultValue) {
    return engine::UserSettings::HasKey(key) ? GetColor(key) : defaultValue;
}

// ---- Numeric arrays ----

bool Prefshelper::SetIntArray(std::string_view key, const std::vector<std::int32_t>& array) {
    // The number before the converter is how many 4-byte values one element takes. It sets the
    // record size, so it must equal the number of values the converter writes, in this and the
    // following setters.
    return SetValue(key, array, ArrayType::Int32, 1, &ConvertFromInt);
}

bool Prefshelper::SetFloatArray(std::string_view key, const std::vector<float>& array) {
    return SetValue(key, array, ArrayType::Float, 1, &ConvertFromFloat);
}

bool Prefshelper::SetVector2Array(std::string_view key, const std::vector<engine::Vec2>& array) {
    // Unlike SetVector2, this writes the Vector2 type code, so even an array of one vector cannot
    // be read with GetVector2, which expects the Float code.
    return SetValue(key, array, ArrayType::Vector2, 2, &ConvertFromVector2);
}

bool Prefshelper::SetVector3Array(std::string_view key, const std::vector<engine::Vec3>& array) {
    return SetValue(key, array, ArrayType::Vector3, 3, &ConvertFromVector3);
}

bool Prefshelper::SetQuaternionArray(std::string_view key, const std::vector<engine::Quaternion>& array) {
    return SetValue(key, array, ArrayType::Quaternion, 4, &ConvertFromQuaternion);
}

bool Prefshelper::SetColorArray(std::string_view key, const std::vector<engine::Color>& array) {
    return SetValue(key, array, ArrayType::Color, 4, &ConvertFromColor);
}

std::vector<std::int32_t> Prefshelper::GetIntArray(std::string_view key) {
    std::vector<std::int32_t> list;
    // GetValue leaves the list untouched when it finds nothing usable, so the caller sees an empty
    // vector and cannot tell that from a stored empty array.
    GetValue(key, list, ArrayType::Int32, 1, &ConvertToInt);
    return list;
}

std::vector<float> Prefshelper::GetFloatArray(std::string_view key) {
    std::vector<float> list;
    GetValue(key, list, ArrayType::Float, 1, &ConvertToFloat);
    return list;
}

std::vector<engine::Vec2> Prefshelper::GetVector2Array(std::string_view key) {
    std::vector<engine::Vec2> list;
    GetValue(key, list, ArrayType::Vector2, 2, &ConvertToVector2);
    return list;
}

std::vector<engine::Vec3> Prefshelper::GetVector3Array(std::string_view key) {
    std::vector<engine::Vec3> list;
    GetValue(key, list, ArrayType::Vector3, 3, &ConvertToVector3);
    return list;
}

std::vector<engine::Quaternion> Prefshelper::GetQuaternionArray(std::string_view key) {
    std::vector<engine::Quaternion> list;
    GetValue(key, list, ArrayType::Quaternion, 4, &ConvertToQuaternion);
    return list;
}

std::vector<engine::Color> Prefshelper::GetColorArray(std::string_view key) {
    std::vector<engine::Color> list;
    GetValue(key, list, ArrayType::Color, 4, &ConvertToColor);
    return list;
}

// The default describes a whole array for a missing key: value 7 and size 3 give {7, 7, 7}. A
// stored array comes back in its own length, whatever defaultSize says.
std::vector<std::int32_t> Prefshelper::GetIntArray(std::string_view key, std::int32_t defaultValue,
                                                   std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetIntArray(key);
    // The parentheses matter: with braces this would be a list of two elements, defaultSize and
    // defaultValue.
    return std::vector<std::int32_t>(defaultSize, defaultValue);
}

std::vector<float> Prefshelper::GetFloatArray(std::string_view key, float defaultValue,
                                              std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetFloatArray(key);
    return std::vector<float>(defaultSize, defaultValue);
}

std::vector<engine::Vec2> Prefshelper::GetVector2Array(std::string_view key, engine::Vec2 defaultValue,
                                                       std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetVector2Array(key);
    return std::vector<engine::Vec2>(defaultSize, defaultValue);
}

std::vector<engine::Vec3> Prefshelper::GetVector3Array(std::string_view key, engine::Vec3 defaultValue,
                                                       std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetVector3Array(key);
    return std::vector<engine::Vec3>(defaultSize, defaultValue);
}

std::vector<engine::Quaternion> Prefshelper::GetQuaternionArray(std::string_view key,
                                                                engine::Quaternion defaultValue,
                                                                std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetQuaternionArray(key);
    return std::vector<engine::Quaternion>(defaultSize, defaultValue);
}

std::vector<engine::Color> Prefshelper::GetColorArray(std::string_view key, engine::Color defaultValue,
                                                      std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetColorArray(key);
    return std::vector<engine::Color>(defaultSize, defaultValue);
}

template <class T>
bool Prefshelper::SetValue(std::string_view key, const std::vector<T>& array, ArrayType arrayType,
                           int vectorNumber, ElementWriter<T> convert) {
    // idx is a 32-bit position, and no store keeps a record that large anyway.
    if (static_cast<std::int64_t>(array.size()) > (kMaxRecordBytes - 1) / (4 * vectorNumber)) return false;
    // One type byte plus the elements: two Vector3 values take 1 + 4 * 3 * 2 = 25 bytes. The full
    // size is needed up front, since the converters store by index and never grow the record.
    Bytes bytes(1 + 4 * vectorNumber * array.size());
    bytes[0] = static_cast<std::uint8_t>(arrayType);
    // Brings idx back to 1 from wherever the previous record left it.
    Initialize();
    // The converters write at idx and use i only to pick the source element, so the elements must
    // be visited in order. An empty array skips the loop and is saved as the type byte alone.
    for (std::size_t i = 0; i < array.size(); ++i) convert(array, bytes, i);
    return SaveBytes(key, bytes);
}

template <class T>
void Prefshelper::GetValue(std::string_view key, std::vector<T>& list, ArrayType arrayType, int vectorNumber,
                           ElementReader<T> convert) {
    // A missing key is an ordinary case and is not logged.
    if (!engine::UserSettings::HasKey(key)) return;
    const Bytes bytes = DecodeRecord(key, engine::UserSettings::GetString(key));
    // For Vector2 this is 8: a record of 17 bytes leaves 16 after the type byte and holds two
    // elements, while one of 14 leaves 13, which is no multiple of 8.
    const std::size_t elementBytes = 4 * static_cast<std::size_t>(vectorNumber);
    // The length test comes first: a record without even a type byte, or with a partial element, is
    // corrupt whatever its type.
    if (bytes.empty() || (bytes.size() - 1) % elementBytes != 0) {
        LogCorrupt(key);
        return;
    }
    // Length alone could not catch this: Quaternion and Color elements both take 16 bytes, and any
    // float record of fitting length would pass for integers.
    if (bytes[0] != static_cast<std::uint8_t>(arrayType)) {
        engine::LogError(std::string(key) + " is not a " + TypeName(static_cast<std::uint8_t>(arrayType)) +
                         " array");
        return;
    }
    Initialize();
    // No count is stored; it follows from the length, and the test above guarantees that the
    // division is exact.
    const std::size_t count = (bytes.size() - 1) / elementBytes;
    list.reserve(count);
    // Each call reads at idx and moves it on by one element, so after count calls the position
    // stands exactly at the end of the record.
    for (std::size_t i = 0; i < count; ++i) convert(list, bytes);
}

void Prefshelper::ConvertFromInt(const std::vector<std::int32_t>& array, Bytes& bytes, std::size_t i) {
    ConvertInt32ToBytes(array[i], bytes);
}

void Prefshelper::ConvertFromFloat(const std::vector<float>& array, Bytes& bytes, std::size_t i) {
    ConvertFloatToBytes(array[i], bytes);
}

// The order of these writes is the stored format, and ConvertToVector2 relies on it. Changing one
// side alone would swap components in settings that are already saved.
void Prefshelper::ConvertFromVector2(const std::vector<engine::Vec2>& array, Bytes& bytes, std::size_t i) {
    ConvertFloatToBytes(array[i].x, bytes);
    ConvertFloatToBytes(array[i].y, bytes);
}

void Prefshelper::ConvertFromVector3(const std::vector<engine::Vec3>& array, Bytes& bytes, std::size_t i) {
    ConvertFloatToBytes(array[i].x, bytes);
    ConvertFloatToBytes(array[i].y, bytes);
    ConvertFloatToBytes(array[i].z, bytes);
}

void Prefshelper::ConvertFromQuaternion(const std::vector<engine::Quaternion>& array, Bytes& bytes,
                                        std::size_t i) {
    ConvertFloatToBytes(array[i].x, bytes);
    ConvertFloatToBytes(array[i].y, bytes);
    ConvertFloatToBytes(array[i].z, bytes);
    ConvertFloatToBytes(array[i].w, bytes);
}

void Prefshelper::ConvertFromColor(const std::vector<engine::Color>& array, Bytes& bytes, std::size_t i) {
    ConvertFloatToBytes(array[i].r, bytes);
    ConvertFloatToBytes(array[i].g, bytes);
    ConvertFloatToBytes(array[i].b, bytes);
    ConvertFloatToBytes(array[i].a, bytes);
}

// Appends exactly one element per call, taken from the current position.
void Prefshelper::ConvertToInt(std::vector<std::int32_t>& list, const Bytes& bytes) {
    list.push_back(ConvertBytesToInt32(bytes));
}

void Prefshelper::ConvertToFloat(std::vector<float>& list, const Bytes& bytes) {
    list.push_back(ConvertBytesToFloat(bytes));
}

// The components are read into locals first, in their stored order.
void Prefshelper::ConvertToVector2(std::vector<engine::Vec2>& list, const Bytes& bytes) {
    const float x = ConvertBytesToFloat(bytes);
    const float y = ConvertBytesToFloat(bytes);
    list.push_back({x, y});
}

void Prefshelper::ConvertToVector3(std::vector<engine::Vec3>& list, const Bytes& bytes) {
    const float x = ConvertBytesToFloat(bytes);
    const float y = ConvertBytesToFloat(bytes);
    const float z = ConvertBytesToFloat(bytes);
    list.push_back({x, y, z});
}

// For the first element, x comes from bytes 1 to 4, y from 5 to 8, z from 9 to 12 and w from 13 to
// 16, leaving idx at 17 for the next. Reordering the reads would assign the wrong bytes.
void Prefshelper::ConvertToQuaternion(std::vector<engine::Quaternion>& list, const Bytes& bytes) {
    const float x = ConvertBytesToFloat(bytes);
    const float y = ConvertBytesToFloat(bytes);
    const float z = ConvertBytesToFloat(bytes);
    const float w = ConvertBytesToFloat(bytes);
    list.push_back({x, y, z, w});
}

void Prefshelper::ConvertToColor(std::vector<engine::Color>& list, const Bytes& bytes) {
    const float r = ConvertBytesToFloat(bytes);
    const float g = ConvertBytesToFloat(bytes);
    const float b = ConvertBytesToFloat(bytes);
    const float a = ConvertBytesToFloat(bytes);
    list.push_back({r, g, b, a});
}

// ---- Bool arrays ----

bool Prefshelper::SetBoolArray(std::string_view key, const std::vector<bool>& boolArray) {
    // The count is a signed 32-bit integer in the record.
    if (boolArray.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    // The size check above keeps this cast from losing anything.
    const auto n = static_cast<std::int32_t>(boolArray.size());
    // The type byte, four bytes of count, then one bit per bool rounded up to whole bytes: 10
    // bools take 2 + 5 = 7 bytes, none take 5.
    Bytes bytes((boolArray.size() + 7) / 8 + 5);
    bytes[0] = static_cast<std::uint8_t>(ArrayType::Bool);
    // Bits fill each byte from the lowest up: the bool at index 10 is bit 2 of byte 6. The buffer
    // starts zeroed, so only true values need a write.
    for (std::size_t i = 0; i < boolArray.size(); ++i)
        if (boolArray[i]) bytes[5 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    // With idx at 1, the count lands in bytes 1 to 4, just ahead of the bits.
    Initialize();
    ConvertInt32ToBytes(n, bytes);
    return SaveBytes(key, bytes);
}

std::vector<bool> Prefshelper::GetBoolArray(std::string_view key) {
    if (!engine::UserSettings::HasKey(key)) return {};
    const Bytes bytes = DecodeRecord(key, engine::UserSettings::GetString(key));
    // Five bytes are the type and the count, the least that even an empty array has; the reads
    // below depend on it.
    if (bytes.size() < 5) {
        LogCorrupt(key);
        return {};
    }
    if (bytes[0] != static_cast<std::uint8_t>(ArrayType::Bool)) {
        engine::LogError(std::string(key) + " is not a boolean array");
        return {};
    }
    Initialize();
    // The count has to be stored because the bytes alone are ambiguous: 10 bools and 16 bools both
    // fill two.
    const std::int32_t n = ConvertBytesToInt32(bytes);
    // Caught before the vector is built, where a negative number would turn into an enormous size.
    if (n < 0)
        throw CountError("the bool array stored under " + std::string(key) + " has a negative count (" +
                         std::to_string(n) + ")");
    // Worked out in 64 bits, as eight times the byte count can pass the 32-bit range.
    const std::int64_t bitsHeld = 8 * static_cast<std::int64_t>(bytes.size() - 5);
    // A count may run past the stored bits by up to maxMissingBools. Beyond that it is taken as
    // damage, which also keeps a wrong count from demanding a huge vector.
    if (n - bitsHeld > maxMissingBools) {
        LogCorrupt(key);
        return {};
    }
    // Bits past the count are dropped; a count past the bits held reads the missing bools as false.
    std::vector<bool> bools(n, false);
    // With 16 bits held, a count of 10 reads 10 bits; a count of 20, if the allowance permits it,
    // reads 16 and leaves the last four false.
    const std::int64_t present = std::min<std::int64_t>(n, bitsHeld);
    for (std::int64_t i = 0; i < present; ++i) bools[i] = (bytes[5 + i / 8] >> (i % 8)) & 1;
    return bools;
}

std::vector<bool> Prefshelper::GetBoolArray(std::string_view key, bool defaultValue,
                                            std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetBoolArray(key);
    return std::vector<bool>(defaultSize, defaultValue);
}

// ---- String arrays ----

bool Prefshelper::SetStringArray(std::string_view key, const std::vector<StringEntry>& stringArray) {
    // The header is the type byte and one length byte per string. {"ab", "xyz"} gives the type
    // code, 2 and 3, and the text after the bar is "abxyz", without separators.
    Bytes header(stringArray.size() + 1);
    header[0] = static_cast<std::uint8_t>(ArrayType::String);
    Initialize();
    std::string joined;
    for (const StringEntry& entry : stringArray) {
        // Returning here, as for an overlong string below, happens before anything is written, so
        // the value already stored under the key stays as it was.
        if (!entry) {
            engine::LogError("Can't save null entries in the string array when setting " + std::string(key));
            return false;
        }
        // Counting in UTF-16 code units: a character outside the Basic Multilingual Plane counts two.
        const std::u16string units = engine::Utf8ToUtf16(*entry);
        // A length has to fit in its single header byte.
        if (units.size() > maxStringLength) {
            engine::LogError("Strings cannot be longer than 255 characters when setting " + std::string(key));
            return false;
        }
        // An empty string is valid: it takes a length byte of 0 and adds no text.
        header[idx] = static_cast<std::uint8_t>(units.size());
        ++idx;
        // Converted back from the units just counted, not copied from the entry, so that the saved
        // text matches its recorded length even where the conversion altered ill-formed input.
        joined += engine::Utf16ToUtf8(units);
    }
    // The base64 alphabet has no bar, so the first bar in the text ends the header, and the
    // strings themselves may contain bars.
    return engine::UserSettings::SetString(key, engine::EncodeBase64(header) + "|" + joined);
}

std::vector<std::string> Prefshelper::GetStringArray(std::string_view key) {
    if (!engine::UserSettings::HasKey(key)) return {};
    // Positions and lengths are in UTF-16 code units of the stored text, ill-formed parts mended first.
    const std::u16string text = engine::Utf8ToUtf16(engine::UserSettings::GetString(key));
    const std::size_t bar = text.find(u'|');
    // A base64 text of at least the type byte has four characters.
    if (bar == std::u16string::npos || bar < 4) {
        LogCorrupt(key);
        return {};
    }
    const Bytes header = DecodeRecord(key, engine::Utf16ToUtf8(std::u16string_view(text).substr(0, bar)));
    if (header[0] != static_cast<std::uint8_t>(ArrayType::String)) {
        engine::LogError(std::string(key) + " is not a string array");
        return {};
    }
    // A boundary between the two halves of a surrogate pair would cut a character in two.
    auto splitsPair = [&text](std::size_t at) {
        // The range tests come first, so that neither index leaves the text; a boundary at the
        // very end splits nothing.
        return at > 0 && at < text.size() && engine::IsHighSurrogate(text[at - 1]) &&
               engine::IsLowSurrogate(text[at]);
    };
    Initialize();
    // One string for each header byte after the type.
    std::vector<std::string> strings(header.size() - 1);
    std::size_t start = bar + 1;
    for (std::string& entry : strings) {
        // Here idx advances by one byte per string, not by four as for numbers.
        const std::size_t length = header[idx];
        ++idx;
        // start never passes the end of the text: it begins at most there, and each length is
        // checked before it is added. The subtraction therefore cannot wrap, and splitsPair is
        // asked only about a position within the text.
        if (length > text.size() - start || splitsPair(start + length)) {
            // One bad length makes the later boundaries meaningless, so the strings already cut
            // are given up as well.
            LogCorrupt(key);
            return {};
        }
        entry = engine::Utf16ToUtf8(std::u16string_view(text).substr(start, length));
        // For lengths 2 and 3 behind a four-character header, the bar is at 4 and start goes 5, 7,
        // 10.
        start += length;
    }
    return strings;
}

std::vector<std::string> Prefshelper::GetStringArray(std::string_view key, const std::string& defaultValue,
                                                     std::int32_t defaultSize) {
    RequireSize(defaultSize);
    if (engine::UserSettings::HasKey(key)) return GetStringArray(key);
    return std::vector<std::string>(defaultSize, defaultValue);
}

// ---- Diagnostics ----

void Prefshelper::ShowArrayType(std::string_view key) {
    const Bytes bytes = DecodeRecord(key, engine::UserSettings::GetString(key));
    // A record without a type byte has nothing to report.
    if (bytes.empty()) return;
    engine::LogInfo(std::string(key) + " is a " + TypeName(bytes[0]) + " array");
}

// ---- Record building blocks ----

void Prefshelper::Initialize() {
    // Zero offsets mean that the four-byte copies keep the order of byteBlock.
    endianDiff1 = 0;
    endianDiff2 = 0;
    idx = 1;
}

bool Prefshelper::SaveBytes(std::string_view key, const Bytes& bytes) {
    return engine::UserSettings::SetString(key, engine::EncodeBase64(bytes));
}

// The block always holds the little-endian form, whatever the host's order, so both offsets stay 0 and
// each copy is a straight one.
void Prefshelper::ConvertInt32ToBytes(std::int32_t i, Bytes& bytes) {
    const auto u = static_cast<std::uint32_t>(i);
    // Lowest byte first: 258, which is 0x00000102, becomes 2, 1, 0, 0.
    for (int k = 0; k < 4; ++k) byteBlock[k] = static_cast<std::uint8_t>(u >> (8 * k));
    ConvertTo4Bytes(bytes);
}

void Prefshelper::ConvertFloatToBytes(float f, Bytes& bytes) {
    // The bit pattern is stored, not a converted number, so fractions and negative zero survive:
    // 1.0f is 0x3F800000 and is written as 0, 0, 128, 63.
    ConvertInt32ToBytes(std::bit_cast<std::int32_t>(f), bytes);
}

std::int32_t Prefshelper::ConvertBytesToInt32(const Bytes& bytes) {
    // Must come first: it loads byteBlock from the current position and moves idx on.
    ConvertFrom4Bytes(bytes);
    std::uint32_t u = 0;
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(byteBlock[k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}

float Prefshelper::ConvertBytesToFloat(const Bytes& bytes) {
    return std::bit_cast<float>(ConvertBytesToInt32(bytes));
}

void Prefshelper::ConvertTo4Bytes(Bytes& bytes) {
    // The caller must have sized the record so that idx + 3 is still inside it. Offsets of 3 and 1
    // would make these four lines reverse the block; the 0 and 0 set by Initialize copy it as it
    // stands.
    bytes[idx] = byteBlock[0 + endianDiff1];
    bytes[idx + 1] = byteBlock[1 + endianDiff2];
    bytes[idx + 2] = byteBlock[2 - endianDiff2];
    bytes[idx + 3] = byteBlock[3 - endianDiff1];
    idx += 4;
}

void Prefshelper::ConvertFrom4Bytes(const Bytes& bytes) {
    // Mirrors ConvertTo4Bytes with the same offsets, so a block written by one is restored by the
    // other. The record must hold four more bytes from idx, which the getters' length tests
    // ensure.
    byteBlock[0 + endianDiff1] = bytes[idx];
    byteBlock[1 + endianDiff2] = bytes[idx + 1];
    byteBlock[2 - endianDiff2] = bytes[idx + 2];
    byteBlock[3 - endianDiff1] = bytes[idx + 3];
    idx += 4;
}
