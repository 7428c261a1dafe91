// Typed values over the platform's settings store, which holds only integers, floats and texts: bools,
// 64-bit integers, vectors, quaternions, colours, and arrays of integers, floats, bools, texts, vectors,
// quaternions and colours, kept as integers or as base64 texts of small little-endian byte records.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"

// Every operation is class-wide; the class has no instances in use. Main thread only: idx, byteBlock and
// the two offsets are working state shared by every operation, so the class is neither re-entrant nor
// safe for concurrent use. Values reach the file by the store's own saving; nothing here commits.
//
// Stored formats (byte 0 of every record is its ArrayType code; 4-byte values are 32-bit two's-complement
// integers or IEEE 754 single-precision floats, least significant byte first on every host):
// - Numeric arrays (Float, Int32, Vector2, Vector3, Quaternion, Color): the type byte, then each
//   element's components in order (x, y, z, w; r, g, b, a), 1 + 4 * components * n bytes in all.
// - Bool arrays: 2, the count n as a 4-byte integer, then the bools eight to a byte, element i at bit
//   i % 8 (bit 0 the least significant) of byte 5 + i / 8; unused bits of the last byte 0.
// - Single 2D and 3D vectors, quaternions and colours: a Float array of their 2, 3, 4 or 4 components.
// - Records are stored as the text of their standard base64 (RFC 4648, "=" padding, no line breaks).
// - String arrays: the base64 of a header record (3, then each string's length in UTF-16 code units as
//   one byte), then "|", then the strings joined with nothing between them. Texts in the store are
//   UTF-8; the strings may contain "|", since the lengths separate them.
// - Bools: the integer 1 or 0. 64-bit integers: the low 32 bits under key + "_lowBits" and the high 32
//   bits under key + "_highBits", each as a signed 32-bit integer.
//
// Reading stored texts:
// - Base64 is decoded strictly: the length a multiple of four, only alphabet characters, "=" padding
//   (at most two, only at the end) where the bytes do not fill the last group, the unused bits zero, and
//   no whitespace or line breaks. Any other text is not base64: the getter throws FormatError.
// - A stored string array text that is not valid UTF-8 has each ill-formed part replaced by U+FFFD
//   before the lengths are counted. A length that ends an entry between the two halves of a surrogate
//   pair (inside a character outside the Basic Multilingual Plane) makes the record corrupt.
// - A corrupt or mistyped record is logged at error level with the key and read as an empty array; the
//   stored text is left as it is.
// - A bool array's count may exceed the bits its record holds (the missing bools read as false) by at
//   most maxMissingBools; a larger count makes the record corrupt, so an eight-character text cannot
//   ask for two billion bools. A negative count throws CountError.
class Prefshelper {
public:
    // The type code in byte 0 of every record.
    enum class ArrayType : std::uint8_t {
        Float = 0,
        Int32 = 1,
        Bool = 2,
        String = 3,
        Vector2 = 4,
        Vector3 = 5,
        Quaternion = 6,
        Color = 7,
    };

    // Failures raised to the caller; catching RecordError takes both.
    class RecordError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The stored text under the key is not base64 (a plain text, or a string array entry read by
    // ShowArrayType or a numeric or bool array getter), or a string array's header before its "|" is
    // not. Thrown by every getter that decodes a record: the array getters, the single vector,
    // quaternion and colour getters, the default getters when the key exists, and ShowArrayType.
    class FormatError : public RecordError {
    public:
        using RecordError::RecordError;
    };
    // A bool array record's stored count is negative. Thrown by GetBoolArray.
    class CountError : public RecordError {
    public:
        using RecordError::RecordError;
    };

    // A string array entry's longest string, in UTF-16 code units.
    static constexpr std::size_t maxStringLength = 255;
    // How far a bool array's count may exceed the bits its record holds before the record is corrupt.
    static constexpr std::int64_t maxMissingBools = 65536;

    // A string array element for SetStringArray; std::nullopt is a null entry, which is refused.
    using StringEntry = std::optional<std::string>;

    // Setters return false when the settings store refuses the write (or none is open), and nothing
    // else is retried or undone. An array too large for a record (more than 2^31 - 1 bytes, or more than
    // 2^31 - 1 bools) is refused in the same way. Getters with defaults never write.
    //
    // The getters with (key, defaultValue, defaultSize) throw std::invalid_argument for a negative
    // defaultSize.

    // Stores the integer 1 or 0.
    static bool SetBool(std::string_view name, bool value);
    // True exactly when the stored integer is 1; a missing key reads as 0.
    static bool GetBool(std::string_view name);
    // True exactly when the stored integer is 1; a missing key reads as 1 for true, 0 for false.
    static bool GetBool(std::string_view name, bool defaultValue);

    // Writes the "_lowBits" entry, then the "_highBits" entry.
    static void SetLong(std::string_view key, std::int64_t value);
    // The two halves combined, the low half taken as unsigned; a missing half reads as 0.
    static std::int64_t GetLong(std::string_view key);
    // As above, but a missing half reads as that half of the default, each half on its own.
    static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);

    // Each stores a Float array of the components; the result is SetFloatArray's.
    static bool SetVector2(std::string_view key, engine::Vec2 vector);
    static bool SetVector3(std::string_view key, engine::Vec3 vector);
    static bool SetQuaternion(std::string_view key, engine::Quaternion vector);
    static bool SetColor(std::string_view key, engine::Color color);

    // The first components of GetFloatArray(key) when it has at least 3, 4 or 4 elements, otherwise the
    // zero vector, the identity quaternion (0, 0, 0, 1) or the colour (0, 0, 0, 0).
    static engine::Vec3 GetVector3(std::string_view key);
    static engine::Quaternion GetQuaternion(std::string_view key);
    static engine::Color GetColor(std::string_view key);
    // The one-argument getter (fallback included) when the key exists, otherwise the default.
    static engine::Vec2 GetVector2(std::string_view key, engine::Vec2 defaultValue);
    static engine::Vec3 GetVector3(std::string_view key, engine::Vec3 defaultValue);
    static engine::Quaternion GetQuaternion(std::string_view key, engine::Quaternion defaultValue);
    static engine::Color GetColor(std::string_view key, engine::Color defaultValue);

    // Build the numeric array record and store it.
    static bool SetIntArray(std::string_view key, const std::vector<std::int32_t>& array);
    static bool SetFloatArray(std::string_view key, const std::vector<float>& array);
    static bool SetVector2Array(std::string_view key, const std::vector<engine::Vec2>& array);
    static bool SetVector3Array(std::string_view key, const std::vector<engine::Vec3>& array);
    static bool SetQuaternionArray(std::string_view key, const std::vector<engine::Quaternion>& array);
    static bool SetColorArray(std::string_view key, const std::vector<engine::Color>& array);

    // The stored record's elements; empty when the key is missing or the record is rejected (logged:
    // "Corrupt preference file for " + key when its length does not fit the element size, tested
    // first, then key + " is not a " + the type's name + " array").
    static std::vector<std::int32_t> GetIntArray(std::string_view key);
    static std::vector<float> GetFloatArray(std::string_view key);
    static std::vector<engine::Vec2> GetVector2Array(std::string_view key);
    static std::vector<engine::Vec3> GetVector3Array(std::string_view key);
    static std::vector<engine::Quaternion> GetQuaternionArray(std::string_view key);
    static std::vector<engine::Color> GetColorArray(std::string_view key);
    // The one-argument getter when the key exists (an empty array for a rejected record, not the
    // defaults), otherwise defaultSize copies of defaultValue.
    static std::vector<std::int32_t> GetIntArray(std::string_view key, std::int32_t defaultValue,
                                                 std::int32_t defaultSize);
    static std::vector<float> GetFloatArray(std::string_view key, float defaultValue,
                                            std::int32_t defaultSize);
    static std::vector<engine::Vec2> GetVector2Array(std::string_view key, engine::Vec2 defaultValue,
                                                     std::int32_t defaultSize);
    static std::vector<engine::Vec3> GetVector3Array(std::string_view key, engine::Vec3 defaultValue,
                                                     std::int32_t defaultSize);
    static std::vector<engine::Quaternion> GetQuaternionArray(std::string_view key,
                                                              engine::Quaternion defaultValue,
                                                              std::int32_t defaultSize);
    static std::vector<engine::Color> GetColorArray(std::string_view key, engine::Color defaultValue,
                                                    std::int32_t defaultSize);

    static bool SetBoolArray(std::string_view key, const std::vector<bool>& boolArray);
    // Empty when missing or rejected ("Corrupt preference file for " + key for a record under 5 bytes
    // or a count past the bound, key + " is not a boolean array" for another type).
    static std::vector<bool> GetBoolArray(std::string_view key);
    static std::vector<bool> GetBoolArray(std::string_view key, bool defaultValue, std::int32_t defaultSize);

    // False, with "Can't save null entries in the string array when setting " + key or "Strings cannot
    // be longer than 255 characters when setting " + key in the log, for a null entry or one longer than
    // maxStringLength UTF-16 code units; nothing is stored then. Strings that are not valid UTF-8 are
    // stored with U+FFFD for each ill-formed part, counted after the replacement.
    static bool SetStringArray(std::string_view key, const std::vector<StringEntry>& stringArray);
    // The same for strings that cannot be null (a std::vector<std::string>, for example).
    template <std::ranges::input_range Strings>
    requires std::convertible_to<std::ranges::range_reference_t<Strings>, std::string_view>
    static bool SetStringArray(std::string_view key, const Strings& stringArray) {
        std::vector<StringEntry> entries;
        for (std::string_view s : stringArray) entries.emplace_back(std::string(s));
        return SetStringArray(key, entries);
    }
    // Empty when missing or rejected ("Corrupt preference file for " + key with no "|" at position 4 or
    // later, or an entry running past the text or splitting a surrogate pair; key + " is not a string
    // array" for another type). Text after the last entry is ignored.
    static std::vector<std::string> GetStringArray(std::string_view key);
    static std::vector<std::string> GetStringArray(std::string_view key, const std::string& defaultValue,
                                                   std::int32_t defaultSize);

    // Logs at information level key + " is a " + the name of the record's type code (its decimal
    // number when it is none of ArrayType's) + " array". A missing key, or the empty text, logs nothing.
    static void ShowArrayType(std::string_view key);

private:
    template <class T>
    using ElementWriter = void (*)(const std::vector<T>& array, std::vector<std::uint8_t>& bytes,
                                   std::size_t i);
    template <class T>
    using ElementReader = void (*)(std::vector<T>& list, const std::vector<std::uint8_t>& bytes);

    // Used by GetVector2(key, defaultValue) only.
    static engine::Vec2 GetVector2(std::string_view key);

    // Sets the offsets to 0 and idx to 1, just past the type byte; every record build or parse calls it
    // before the first length byte or 4-byte value is moved. byteBlock is a fixed array, so it always
    // exists and needs no creating.
    static void Initialize();
    static bool SaveBytes(std::string_view key, const std::vector<std::uint8_t>& bytes);
    // Put a value's little-endian form in byteBlock and copy it to bytes at idx.
    static void ConvertInt32ToBytes(std::int32_t i, std::vector<std::uint8_t>& bytes);
    static void ConvertFloatToBytes(float f, std::vector<std::uint8_t>& bytes);
    // Copy the 4 bytes at idx to byteBlock and take the value from it.
    static std::int32_t ConvertBytesToInt32(const std::vector<std::uint8_t>& bytes);
    static float ConvertBytesToFloat(const std::vector<std::uint8_t>& bytes);
    // byteBlock to bytes at idx, and back; both advance idx by 4.
    static void ConvertTo4Bytes(std::vector<std::uint8_t>& bytes);
    static void ConvertFrom4Bytes(const std::vector<std::uint8_t>& bytes);
    static void SplitLong(std::int64_t input, std::int32_t& lowBits, std::int32_t& highBits);

    template <class T>
    static bool SetValue(std::string_view key, const std::vector<T>& array, ArrayType arrayType,
                         int vectorNumber, ElementWriter<T> convert);
    static void ConvertFromInt(const std::vector<std::int32_t>& array, std::vector<std::uint8_t>& bytes,
                               std::size_t i);
    static void ConvertFromFloat(const std::vector<float>& array, std::vector<std::uint8_t>& bytes,
                                 std::size_t i);
    static void ConvertFromVector2(const std::vector<engine::Vec2>& array, std::vector<std::uint8_t>& bytes,
                                   std::size_t i);
    static void ConvertFromVector3(const std::vector<engine::Vec3>& array, std::vector<std::uint8_t>& bytes,
                                   std::size_t i);
    static void ConvertFromQuaternion(const std::vector<engine::Quaternion>& array,
                                      std::vector<std::uint8_t>& bytes, std::size_t i);
    static void ConvertFromColor(const std::vector<engine::Color>& array, std::vector<std::uint8_t>& bytes,
                                 std::size_t i);

    template <class T>
    static void GetValue(std::string_view key, std::vector<T>& list, ArrayType arrayType, int vectorNumber,
                         ElementReader<T> convert);
    static void ConvertToInt(std::vector<std::int32_t>& list, const std::vector<std::uint8_t>& bytes);
    static void ConvertToFloat(std::vector<float>& list, const std::vector<std::uint8_t>& bytes);
    static void ConvertToVector2(std::vector<engine::Vec2>& list, const std::vector<std::uint8_t>& bytes);
    static void ConvertToVector3(std::vector<engine::Vec3>& list, const std::vector<std::uint8_t>& bytes);
    static void ConvertToQuaternion(std::vector<engine::Quaternion>& list,
                                    const std::vector<std::uint8_t>& bytes);
    static void ConvertToColor(std::vector<engine::Color>& list, const std::vector<std::uint8_t>& bytes);

    // Class-wide working state of the record being built or parsed.
    static std::int32_t endianDiff1;  // reordering offset for the outer two bytes of a 4-byte value
    static std::int32_t endianDiff2;  // reordering offset for the inner two bytes
    static std::int32_t idx;          // read or write position inside the record
    static std::array<std::uint8_t, 4> byteBlock;  // one value's 4 bytes in memory order
};
