/*
 * Turns an identity into a one-line JSON file and back. Load accepts only what passes
 * IsWellFormed, so a damaged or edited file counts as no identity. Save does not check the form;
 * its caller has to.
 */
#include "platform/cloud/CloudIdentity.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/cloud/CloudFiles.h"
#include "platform/json/JsonReader.h"

namespace engine {
namespace {

// Upper-case digits do not match: with a length of 4, "00af" passes while "00AF" and "0af" fail.
bool IsHex(const std::string& text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

bool CloudIdentity::IsWellFormed() const {
    return IsHex(playerId, 32) && IsHex(token, 64);
}

std::optional<CloudIdentity> CloudIdentity::Load(const std::filesystem::path& file) {
    auto text = ReadWholeFile(file, maxFileBytes);
    if (!text) {
        LogError("The identity file " + file.string() + " is not read (" + text.ErrorText() +
                 "); signing in anew");
        return std::nullopt;
    }
    if (!text.Value()) return std::nullopt;
    auto parsed = ParseJsonObject(*text.Value());
    if (!parsed) return std::nullopt;
    const Json& j = parsed.Value();
    const auto id = j.find("playerId"), token = j.find("token");
    // The types are checked before get, which throws when asked for a string from another kind of
    // value.
    if (id == j.end() || token == j.end() || !id->is_string() || !token->is_string()) return std::nullopt;
    CloudIdentity identity{id->get<std::string>(), token->get<std::string>()};
    if (!identity.IsWellFormed()) return std::nullopt;
    return identity;
}

bool CloudIdentity::Save(const std::filesystem::path& file) const {
    return WritePrivateFile(file, Json{{"playerId", playerId}, {"token", token}}.dump() + "\n");
}

}  // namespace engine
