#pragma once
// rgw.store: everything remembered between runs apart from settings.json,
// one line per record behind the first line "RGW1".
#include <string>

#include "core/settings.hpp"

namespace rgw {

struct App;

namespace StoreFile {
std::string render(App& app);                   // the whole file text, in write order
bool parse(App& app, const std::string& text);  // false unless it begins with RGW1
bool save(App& app);                            // true when rgw.store was written
bool load(App& app);
}  // namespace StoreFile

// Start-up load order of settings.json, the store file and the older text files.
void loadPersistedState(App& app);
// Every save point: settings.json, then the store file.
void saveSettingsAndStore(App& app);
bool saveSettingsJson(App& app);
// Reads settings.json (or migrates the older settings text) into s.
bool loadSettingsJson(App& app, Settings& s);
void migrateOlderFiles(App& app);
void exportProfile(App& app);
void importProfile(App& app);

}  // namespace rgw
