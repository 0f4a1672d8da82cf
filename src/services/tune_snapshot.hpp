#pragma once
// The tune snapshot's records: the values a tune-like change is about to
// overwrite, kept so a rollback gives back exactly what the user had. A value already held is
// kept until a rollback has used it; later changes only add what is missing.
//
// A change that writes registry values does, holding lockChange for the whole
// change:
//   auto hold = TuneSnapshot::lockChange(app);
//   takeTuneSnapshot(app, {{Hive::CurrentUser, key, name}, ...});  // games/tune_snapshot.hpp
//   ... writes ...
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.hpp"

namespace rgw {

struct App;

namespace TuneSnapshot {

struct RegRef {
    platform::Hive hive;
    std::string key, name;
};

// One tune-like change (snapshot and writes, or a rollback) at a time.
std::unique_lock<std::recursive_mutex> lockChange(App& app);

// Records each value as it is now, or as absent, unless it is already recorded.
void recordValues(App& app, const std::vector<RegRef>& values);
// The records recordValues would make for values, as they are now, without
// keeping them: for a feature that keeps its own records (the debloat's).
std::map<std::string, std::string> recordsOf(App& app, const std::vector<RegRef>& values);
bool empty(App& app);
// Records that a change adds words to a text value (an executable's
// compatibility layers) instead of replacing it: a rollback takes only those
// words away again and keeps whatever else the value holds by then. Nothing
// when the value is already recorded, in either form.
void recordAddedWords(App& app, const RegRef& ref, const std::vector<std::string>& words);
// Records a value that is not a registry value (its own key and text) unless already recorded.
void recordText(App& app, const std::string& key, const std::string& text);
std::optional<std::string> recorded(App& app, const std::string& key);

// What a rollback could not put back: the records the snapshot keeps for the
// next rollback, and the value names the user is told about.
struct LeftOver {
    std::set<std::string> keys;
    std::vector<std::string> names;  // "HwSchMode (run as Administrator)"
    void leave(const std::string& key, const std::string& name, const char* why);
};
// Which machine-wide (HKLM) values and keys a restore may put back: the
// records lie in the store file, which any program of the user can edit, so
// only values and keys the program itself writes.
struct MachineScope {
    bool (*value)(const std::string& key, const std::string& name);
    bool (*key)(const std::string& key);
};
// Writes back (or deletes again) every registry value recorded in snapshot;
// HKLM values only when elevated and in own. What it could not put back goes into left.
void restoreValues(App& app, const std::map<std::string, std::string>& snapshot, LeftOver& left,
                   const MachineScope& own);
// Drops the records of snapshot that a rollback put back; left's stay.
void forgetRestored(App& app, const std::map<std::string, std::string>& snapshot, const LeftOver& left);

// The map key of one registry value, and the recorded value's text.
std::string keyOf(const RegRef& ref);
std::optional<RegRef> refOf(const std::string& key);
std::string valueText(const std::optional<platform::RegValue>& v);  // "absent" for none
// false when the text is not a recorded value; *absent tells a recorded absence.
bool parseValueText(const std::string& text, std::optional<platform::RegValue>& out);
// A text value (REG_SZ or REG_EXPAND_SZ).
bool isText(const std::optional<platform::RegValue>& v);
// The words of a recordAddedWords record, or nothing for any other text.
std::optional<std::vector<std::string>> addedWordsOf(const std::string& text);
// text without words (ignoring case), its other words kept in their order.
std::string withoutWords(const std::string& text, const std::vector<std::string>& words);

// A scheme GUID in its canonical 8-4-4-4-12 hex form.
bool isSchemeGuid(const std::string& text);
// The first GUID in powercfg's answer, or empty.
std::string schemeGuidIn(const std::string& text);

// Whether key is ancestor itself or lies below it (any case).
bool isAtOrBelow(std::string_view key, std::string_view ancestor);

}  // namespace TuneSnapshot
}  // namespace rgw
