#pragma once
// The records of rgw.store read into plain values, apart from the App, so the
// reader can be checked on any text.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_state.hpp"
#include "cleaning/clean_state.hpp"
#include "games/games_state.hpp"
#include "persistence/settings.hpp"
#include "persistence/store_state.hpp"

namespace rgw {

inline constexpr size_t kMaxHealthSamples = 56;

// Converts text in the system ANSI code page to UTF-8.
using AnsiToUtf8 = std::function<std::string(std::string_view)>;

// Text read from a file the program or an older version may have written:
// valid UTF-8 stays as it is, anything else is taken as ANSI code-page text.
std::string fileText(std::string_view text, const AnsiToUtf8& ansi);

struct StoreRecords {
    Settings settings;  // set, white, rpc, tray over the settings the reader started from
    int64_t lastScheduledRun = 0;
    std::vector<ScanWeek> history;
    std::vector<HealthSample> health;
    std::set<std::string> autoTune;
    std::vector<GameEntry> library;
    std::vector<AudioProfile> profiles;
    bool linked = false;
    std::string linkName, linkId, linkAvatar;
    std::map<std::string, std::string> tuneSnapshot;
    std::map<std::string, std::string> junkUndo;
};

// Reads rgw.store text; empty unless its first line begins with RGW1. Values a
// `set` line cannot give keep those of base.
std::optional<StoreRecords> parseStoreText(const std::string& text, const Settings& base, const AnsiToUtf8& ansi);

// An older audio_profiles.txt or store `audio` record, split at tabs; empty when it has fewer than eight fields.
std::optional<AudioProfile> audioProfileFrom(std::string_view record);

}  // namespace rgw
