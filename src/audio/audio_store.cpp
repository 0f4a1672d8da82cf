/*
 * Turns the profile list into tab-separated records for the store and back, and takes in the same
 * fields from an older text file. The writer and the parser share one field order, so a change to
 * one needs the same change in the other. The two constants at the end hand these functions to the
 * persistence code.
 */
#include "audio/audio_store.hpp"

#include <optional>

#include "common/text.hpp"
#include "core/app.hpp"

namespace rgw::audioStore {

namespace {

// An older audio_profiles.txt line or a store `audio` record, split at tabs;
// empty when it has fewer than eight fields.
std::optional<AudioProfile> profileFrom(std::string_view record) {
    const auto f = split(record, '\t');
    if (f.size() < 8) return std::nullopt;
    AudioProfile p;
    p.id = f[0], p.name = f[1], p.game = f[2], p.style = f[3];
    // Only an exact "1" switches an effect on; any other text reads as off.
    p.loudness = f[4] == "1", p.sonic = f[5] == "1", p.raw = f[6] == "1";
    p.duck = static_cast<int>(leadingInt(f[7]));
    return p;
}

void writeProfiles(App& app, std::string& out) {
    std::lock_guard lock(app.audio.lock);
    for (const auto& p : app.audio.profiles)
        out += "audio " + storeField(p.id) + "\t" + storeField(p.name) + "\t" + storeField(p.game) + "\t" +
               storeField(p.style) + "\t" + (p.loudness ? "1" : "0") + "\t" + (p.sonic ? "1" : "0") + "\t" +
               (p.raw ? "1" : "0") + "\t" + std::to_string(p.duck) + "\n";
}

// Records are parsed into a local list and moved in under the lock, so the old list is replaced in
// one step. A record that does not parse is dropped alone.
void readProfiles(StoreTarget& to, const std::vector<std::string>& lines) {
    std::vector<AudioProfile> profiles;
    for (const auto& l : lines)
        if (auto p = profileFrom(l)) profiles.push_back(std::move(*p));
    std::lock_guard lock(to.app.audio.lock);
    to.app.audio.profiles = std::move(profiles);
}

// Appends to the list where readProfiles replaces it, so profiles already present stay.
void takeInOlderProfiles(StoreTarget& to, const std::string& text, bool) {
    for (const auto& line : split(text, '\n')) {
        auto p = profileFrom(withoutCr(line));
        if (!p) continue;
        std::lock_guard lock(to.app.audio.lock);
        to.app.audio.profiles.push_back(std::move(*p));
    }
}

}  // namespace

const StoreSection kProfiles{"audio", writeProfiles, readProfiles};
const OlderFile kOlderProfiles{OlderFile::DataFolder, "audio_profiles.txt", takeInOlderProfiles};

}  // namespace rgw::audioStore
