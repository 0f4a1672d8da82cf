#pragma once
// Audio profiles: a named game, style and Windows effect settings, saved in
// the store, loaded with one click and shared as "RGWA1-" codes.
#include <optional>
#include <string>

#include "core/audio_state.hpp"

namespace rgw {

struct App;

namespace profiles {

std::string profileSlug(const std::string& text, size_t maxLength);
std::string shareCodeOf(const AudioProfile& p);

struct ShareCode {
    std::string game, style, name;
    unsigned flags = 0, check = 0;
    bool checkOk = false;
};
enum class CodeError { None, NotRgwa1, Unparsable };
// Blanks count as dashes. The check is computed, not enforced.
std::optional<ShareCode> readShareCode(const std::string& text, CodeError* error);

void saveProfile(App& app, const std::string& name, const std::string& spec);
void loadProfile(App& app, const std::string& key);
void deleteProfile(App& app, const std::string& key);
void shareProfile(App& app, const std::string& key);
void importShareCode(App& app, const std::string& text);

}  // namespace profiles
}  // namespace rgw
