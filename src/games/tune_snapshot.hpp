#pragma once
// The tune snapshot: the values a tune-like change is about to overwrite, kept
// so a rollback gives back exactly what the user had. A value already held is
// kept until a rollback has used it; later changes only add what is missing.
//
// A change that writes registry values does, holding lockChange for the whole
// change:
//   auto hold = TuneSnapshot::lockChange(app);
//   takeTuneSnapshot(app, {{Hive::CurrentUser, key, name}, ...});
//   ... writes ...
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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
// Records the active power plan (its class and scheme GUID) unless already recorded.
void recordPower(App& app);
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
// Writes back (or deletes again) every registry value recorded in snapshot;
// HKLM values only when elevated. What it could not put back goes into left.
void restoreValues(App& app, const std::map<std::string, std::string>& snapshot, LeftOver& left);
// The records of snapshot whose values differ from what the PC has now: what
// a rollback would put back.
std::set<std::string> changedRecords(App& app, const std::map<std::string, std::string>& snapshot);
// What records stand for, as the user is told: "power plan, Game Mode, …,
// 3 debloat settings", in that order, each once; empty for none.
std::string groupsOf(const std::set<std::string>& keys);
// The groups of the snapshot's changed values, after a change-like action's
// Done line when its snapshot could not be written: an Issue saying what a
// restart would keep Rollback from putting back. Every later store save
// writes the snapshot again.
void reportUnsaved(App& app);
// A one-word record held without its exact records is an older release's
// pending snapshot: it keeps the user's values until a rollback uses it, so
// the values it stands for are not recorded again as they are now.
std::set<std::string> olderWords(const std::map<std::string, std::string>& held);
bool standsFor(const std::set<std::string>& olderWords, const RegRef& ref);
// Adds the records of later that held has no record of, in either form.
void addLater(std::map<std::string, std::string>& held, const std::map<std::string, std::string>& later);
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

}  // namespace TuneSnapshot

// The values every tune-like change records: the power plan, Game Mode, GPU
// scheduling, mouse speed and Game DVR, plus the caller's further values; then
// the store is written and a "tune" undo entry pushed. True when the store
// file holding the snapshot was written.
bool takeTuneSnapshot(App& app, const std::vector<TuneSnapshot::RegRef>& more = {});

}  // namespace rgw
