// A value or an error text, for operations that fail for reasons outside the program (files, data).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

// Carries either a value or a message from an operation to its caller, who tests Ok() before
// touching the value. The constructors convert implicitly, so a function can return a plain value
// or an Error directly.
struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value(std::move(value)) {}
    Result(Error error) : error(std::move(error.message)) {}

    bool Ok() const { return value.has_value(); }
    explicit operator bool() const { return Ok(); }
    // Reads the optional unchecked: calling this on a failed result is undefined behaviour.
    T& Value() { return *value; }
    const T& Value() const { return *value; }
    T* operator->() { return &*value; }
    const std::string& ErrorText() const { return error; }

private:
    std::optional<T> value;
    std::string error;
};

// With no value to test, a flag records failure, so an Error with an empty message still counts as
// one.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed(true), error(std::move(error.message)) {}
    bool Ok() const { return !failed; }
    explicit operator bool() const { return Ok(); }
    const std::string& ErrorText() const { return error; }

private:
    bool failed = false;
    std::string error;
};

}  // namespace engine
