#pragma once
// The process-wide settings record, its settings.json form and the older
// whitespace-separated settings text that is migrated once.
#include <optional>
#include <string>
#include <vector>

namespace rgw {

struct Settings {
    bool dryRun = false;
    bool confirmClean = true;
    bool clearLogOnAction = true;
    bool rgbFadeEnabled = false;
    bool liveStats = true;
    bool autoRestorePoint = true;
    bool explainMode = false;
    bool gameLock = true;
    bool toasts = true;
    bool firstRunDone = false;
    bool scheduleOn = false;
    bool rpc = true;
    bool trayClose = true;
    int scheduleHour = 3;
    float rgbFadeSpeed = 1.6f;
    bool scanChrome = true;
    bool scanEdge = true;
    bool scanBrave = true;
    bool scanFirefox = true;
    bool scanOperaGX = true;
    bool familyMode = false;
    bool focusOn = false;
    float accentR = 0.86f, accentG = 0.13f, accentB = 0.18f, accentA = 1.0f;
    std::vector<std::string> whitelist;
    // Where Steam's store images come from (covers of scanned games).
    std::string steamImageHost = "shared.cloudflare.steamstatic.com";
    // Where Equalizer APO's official installer and project page are fetched from.
    std::string apoDownloadHost = "downloads.sourceforge.net";
    std::string apoProjectHost = "sourceforge.net";
    // The update feed (an https address) and one more release key the updater
    // accepts besides the built-in one (a minisign public key; empty for none).
    std::string updateFeed = "https://rigwarden.gg/update/feed.json";
    std::string updateKey;
};

// settings.json text: every key, sorted, two-space indent.
std::string settingsToJson(const Settings& s);
// Applies each well-typed key of a JSON object; false when the text is not a JSON object.
bool applySettingsJson(Settings& s, const std::string& text);
// rgw.profile's text from settings.json's: every setting except those that
// decide what code runs on this PC (the settings table marks them); empty
// when the text is not a JSON object.
std::optional<std::string> sharedProfile(const std::string& settingsJson);
// settings.json's text from an imported profile: its settings, except those
// that stay on this PC, which keep running's values; leftOut receives the
// keys of those the profile held. Empty when the profile is not a JSON object.
std::optional<std::string> settingsFromProfile(const std::string& profile, const Settings& running,
                                               std::vector<std::string>& leftOut);
// The older text format; true when every value up to the whitelist count was read.
bool applyOlderSettingsText(Settings& s, const std::string& text);

}  // namespace rgw
