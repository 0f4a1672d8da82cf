/*
 * Records settings before a tune changes them, compares those records with the PC later, and words
 * the result for the user. The records are a map from a record key to text in
 * app.games.tuneSnapshot, read here under tuneLock; a value may be held as an exact registry
 * record, as an older one-word record, or as both. takeTuneSnapshot fills the map and must run
 * before the caller's first write. A rollback then uses changedRecords to see what differs,
 * restoreValues to write back within the machine-wide limits, and groupsOf to name the settings.
 */
#include "games/tune_snapshot.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "audio/audio_devices.hpp"
#include "common/hex.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_tools.hpp"
#include "games/tunes.hpp"
#include "persistence/store_file.hpp"
#include "services/command_runner.hpp"
#include "services/undo_stack.hpp"
#include "systools/systools.hpp"

namespace rgw {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace TuneSnapshot {

namespace {

// The records lie in the store file, which any program of the user can edit,
// and Rollback or Restore defaults may run elevated: a machine-wide value or
// key is put back only where the program itself writes one. These are
// hardware GPU scheduling, the debloat's policies, and the effect values of
// a playback endpoint (any endpoint: the one selected when they were recorded).
bool isEndpointEffectKey(std::string_view key) {
    const std::string render = std::string(platform::kRenderEndpointsKey) + "\\";
    // The trailing backslash in the prefix makes it end at a whole key name, and the length test
    // refuses the Render key itself, which has nothing after it.
    if (key.size() <= render.size() || !iequals(key.substr(0, render.size()), render)) return false;
    // Exactly one endpoint name and one subkey may follow. "{id}\FxProperties" has two parts and
    // passes; "{id}\FxProperties\x" has three and does not.
    const auto parts = split(std::string(key.substr(render.size())), '\\');
    return parts.size() == 2 && !parts[0].empty() &&
           (iequals(parts[1], "FxProperties") || iequals(parts[1], "Properties"));
}

bool isOwnMachineValue(const std::string& key, const std::string& name) {
    // Keys and names are compared without regard to case, as the Windows registry treats them.
    // Only the table's LocalMachine rows count; the per-user ones say nothing about machine-wide
    // writes.
    for (const auto& v : tunes::kTunedValues)
        if (v.hive == Hive::LocalMachine && iequals(key, v.key) && iequals(name, v.name)) return true;
    if (Debloat::writesValue(Hive::LocalMachine, key, name)) return true;
    if (!isEndpointEffectKey(key)) return false;
    for (const char* effect : {audio::kLoudnessStream, audio::kLoudnessMode, audio::kLoudnessEnable,
                               audio::kLoudnessRelease, audio::kSpatialFormat, audio::kSpatialEnable, audio::kRawMode})
        if (iequals(name, effect)) return true;
    return false;
}

// A key that writing one of those values can have created: its own key or a parent of it.
bool isOwnMachineKey(const std::string& key) {
    // The written key goes first and the asked key second, so the test holds when the asked key is
    // the written one or above it: "SYSTEM\CurrentControlSet\Control" passes because
    // GraphicsDrivers lies below it. Appending "\FxProperties" further down uses the same effect
    // key test to recognise an endpoint's own key.
    for (const auto& v : tunes::kTunedValues)
        if (v.hive == Hive::LocalMachine && isAtOrBelow(v.key, key)) return true;
    if (Debloat::writesMachineValueAtOrBelow(key)) return true;
    // An effect key, an endpoint's own key, or the Render key and its parents.
    return isEndpointEffectKey(key) || isEndpointEffectKey(key + "\\FxProperties") ||
           isAtOrBelow(platform::kRenderEndpointsKey, key);
}

}  // namespace

void recordPower(App& app) {
    // The first record wins. A second tune before a rollback would otherwise record the plan the
    // first one had set and lose the user's own.
    if (recorded(app, "power")) return;
    const std::string answer = CommandRunner::capture(app, "powercfg /getactivescheme");
    // One powercfg answer gives both the class and the GUID, so the two records describe the same
    // plan.
    recordText(app, "power", tunes::powerPlanClassOf(answer));
    const std::string guid = schemeGuidIn(answer);
    if (!guid.empty()) recordText(app, "powerGuid", guid);
}

void restoreValues(App& app, const std::map<std::string, std::string>& snapshot, LeftOver& left) {
    // Supplies the two limits above to the overload that does the restoring, so callers such as
    // rollbackTune get them without naming them.
    restoreValues(app, snapshot, left, {isOwnMachineValue, isOwnMachineKey});
}

namespace {

// A value as an older release's one-word record holds it.
std::string wordTextNow(App& app, const tunes::SnapshotValue& v) {
    // Reduces a value to a number as text: DWORD 2 and the string "2" both give "2". A missing
    // value gives the row's fallback, so this form cannot tell a missing HwSchMode from 0; the
    // exact record is there for that.
    const auto current = app.pc.registry.get(v.hive, v.key, v.name);
    if (current && current->type == RegType::Dword) return std::to_string(current->number);
    if (isText(current)) return std::to_string(leadingInt(current->text));
    return v.fallback;
}

bool differsNow(App& app, const RegRef& ref, const std::string& text) {
    const auto now = app.pc.registry.get(ref.hive, ref.key, ref.name);
    // A record of added words asks only whether any of them are still there, that is, whether
    // taking them out would change the text. Other layers the user has edited since do not count
    // as a difference.
    if (const auto words = addedWordsOf(text)) return isText(now) && withoutWords(now->text, *words) != now->text;
    std::optional<RegValue> value;
    // Text that does not parse counts as no difference. Optionals are compared, so a value present
    // on one side and absent on the other does differ.
    return parseValueText(text, value) && now != value;
}

// The groups the user knows values by. A value of a key whose name is null is
// any value of it; the first row that matches names it.
struct Group {
    const char* label;
    Hive hive;
    const char* key;
    const char* name;
};
// Row order is also the order in which groupsOf names these groups. "Game DVR" stands in two rows
// for two values, and groupsOf drops the repeat.
constexpr Group kGroups[] = {
    {"Game Mode", Hive::CurrentUser, tunes::kGameBarKey, nullptr},
    {"GPU scheduling", Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"},
    {"mouse acceleration", Hive::CurrentUser, tunes::kMouseKey, nullptr},
    {"Game DVR", Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled"},
    {"Game DVR", Hive::CurrentUser, edge::kGameConfigKey, "GameDVR_Enabled"},
    {"fullscreen optimizations", Hive::CurrentUser, tunes::kLayersKey, nullptr},
    {"notifications", Hive::CurrentUser, edge::kToastsKey, nullptr},
    {"audio ducking", Hive::CurrentUser, audio::kDuckingKey, audio::kDuckingValue},
};
// These three have no row in kGroups, so groupsOf places them itself: power first, the other two
// after the table's groups.
constexpr const char* kPowerGroup = "power plan";
constexpr const char* kUsbGroup = "USB selective suspend";
constexpr const char* kEffectsGroup = "audio effects";

// Null means the user has no name for the value; groupsOf then only counts it, as a debloat
// setting or as another one.
const char* groupOf(const RegRef& ref) {
    for (const auto& g : kGroups)
        if (ref.hive == g.hive && iequals(ref.key, g.key) && (!g.name || iequals(ref.name, g.name))) return g.label;
    if (isEndpointEffectKey(ref.key)) return kEffectsGroup;
    return nullptr;
}

std::string counted(size_t n, const char* what) {
    // One gives "1 debloat setting", three give "3 debloat settings".
    return std::to_string(n) + " " + what + (n == 1 ? " setting" : " settings");
}

std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

std::set<std::string> changedRecords(App& app, const std::map<std::string, std::string>& snapshot) {
    std::set<std::string> out;
    // Each kind of record is compared in its own form, and only the keys of those that differ are
    // returned. This has to run before anything is restored, since afterwards the restored values
    // would match.
    for (const auto& [key, text] : snapshot) {
        if (key == "power") {
            const std::string answer = CommandRunner::capture(app, "powercfg /getactivescheme");
            const auto guid = snapshot.find("powerGuid");
            // Two custom plans are both "other", so for that class the GUID decides as well. For
            // "high" and "bal" the class is enough.
            if (tunes::powerPlanClassOf(answer) != text ||
                (text == "other" && guid != snapshot.end() && schemeGuidIn(answer) != guid->second))
                out.insert(key);
        } else if (const auto ref = refOf(key)) {
            if (differsNow(app, *ref, text)) out.insert(key);
        } else if (key == edge::kUsbSuspendRecord) {
            // The USB record counts as changed whenever it is held; its present state is not
            // compared here.
            out.insert(key);
        } else {
            // The live value goes through the same reduction as when it was recorded, so a
            // HwSchMode missing both times gives "0" twice and is not reported.
            for (const auto& v : tunes::kSnapshotValues)
                if (key == v.word && wordTextNow(app, v) != text) out.insert(key);
        }
    }
    return out;
}

std::string groupsOf(const std::set<std::string>& keys) {
    std::set<std::string> named;
    std::set<std::string> debloatValues, others;
    for (const auto& key : keys) {
        // Exact records carry their own place in the registry. A one-word record borrows the first
        // table row with its word, so "gamemode" and the exact Game Mode records all end under one
        // label.
        std::optional<RegRef> ref = refOf(key);
        for (const auto& v : tunes::kTunedValues)
            if (!ref && key == v.word) ref = RegRef{v.hive, v.key, v.name};
        if (key == "power" || key == "powerGuid") {
            named.insert(kPowerGroup);
        } else if (key == edge::kUsbSuspendRecord) {
            named.insert(kUsbGroup);
        } else if (!ref) {
            continue;  // a created key's record goes with its value
        } else if (const char* label = groupOf(*ref)) {
            named.insert(label);
        } else if (Debloat::writesValue(ref->hive, ref->key, ref->name)) {
            debloatValues.insert(key);
        } else {
            others.insert(key);
        }
    }
    std::vector<std::string> out;
    // The calls to add fix the order of the message, since the sets above sort by text. A label is
    // added only if it was found, and once.
    auto add = [&](const char* label) {
        if (named.count(label) && std::find(out.begin(), out.end(), label) == out.end()) out.push_back(label);
    };
    add(kPowerGroup);
    for (const auto& g : kGroups) add(g.label);
    add(kUsbGroup);
    add(kEffectsGroup);
    if (!debloatValues.empty()) out.push_back(counted(debloatValues.size(), "debloat"));
    if (!others.empty()) out.push_back(counted(others.size(), "other"));
    return listed(out);
}

void reportUnsaved(App& app) {
    std::map<std::string, std::string> snapshot;
    {
        // The lock covers only the copy; comparing the records runs powercfg and reads the
        // registry, which should not keep others waiting for tuneLock.
        std::lock_guard lock(app.games.tuneLock);
        snapshot = app.games.tuneSnapshot;
    }
    const std::string groups = groupsOf(changedRecords(app, snapshot));
    if (groups.empty()) return;  // nothing a restart could lose
    app.notices.issue("The tune snapshot could not be written to disk: after a restart Rollback cannot put back " +
                      groups + ". It is written again with the next save; until you exit, Rollback puts them back.");
}

std::set<std::string> olderWords(const std::map<std::string, std::string>& held) {
    // Two passes are needed because "gamemode" stands for two values. With only AllowAutoGameMode
    // recorded exactly, a single pass would erase the word at the first row and insert it again at
    // the second.
    std::set<std::string> out;
    for (const auto& v : tunes::kTunedValues)
        if (held.count(v.word)) out.insert(v.word);
    for (const auto& v : tunes::kTunedValues)
        if (held.count(keyOf({v.hive, v.key, v.name}))) out.erase(v.word);
    return out;
}

bool standsFor(const std::set<std::string>& older, const RegRef& ref) {
    // With "gamemode" in the set this is true for AllowAutoGameMode and AutoGameModeEnabled. A
    // value without a table row, such as MouseThreshold1, is never covered.
    for (const auto& v : tunes::kTunedValues)
        if (older.count(v.word) && ref.hive == v.hive && iequals(ref.key, v.key) && iequals(ref.name, v.name))
            return true;
    return false;
}

void addLater(std::map<std::string, std::string>& held, const std::map<std::string, std::string>& later) {
    // Worked out before the loop, because each exact record added to held could make its word stop
    // counting as older and so let in the values that word stands for.
    const auto older = olderWords(held);
    for (const auto& [key, text] : later) {
        const auto ref = refOf(key);
        // try_emplace keeps the text held already has. A record that names no registry value, such
        // as "power", is checked by its key alone.
        if (!ref || !standsFor(older, *ref)) held.try_emplace(key, text);
    }
}

}  // namespace TuneSnapshot

bool takeTuneSnapshot(App& app, const std::vector<TuneSnapshot::RegRef>& more) {
    auto hold = TuneSnapshot::lockChange(app);
    TuneSnapshot::recordPower(app);
    std::set<std::string> older;
    {
        std::lock_guard lock(app.games.tuneLock);
        // Must be read before the one-word records are written below. On an empty snapshot those
        // words would otherwise seem to lack exact records, and the exact ones would then be left
        // out.
        older = TuneSnapshot::olderWords(app.games.tuneSnapshot);
    }
    // The older one-word records stay, so an older release reads this snapshot too.
    for (const auto& v : tunes::kSnapshotValues)
        TuneSnapshot::recordText(app, v.word, TuneSnapshot::wordTextNow(app, v));
    std::vector<TuneSnapshot::RegRef> refs;
    for (const auto& v : tunes::kTunedValues) refs.push_back({v.hive, v.key, v.name});
    refs.insert(refs.end(), more.begin(), more.end());
    // Values an older record stands for may already be tuned. Recording them now would present the
    // tuned value as the user's own.
    std::erase_if(refs, [&](const TuneSnapshot::RegRef& r) { return TuneSnapshot::standsFor(older, r); });
    TuneSnapshot::recordValues(app, refs);
    const bool saved = StoreFile::save(app);
    const auto t = app.pc.clock.localNow();
    // The undo entry is pushed whether or not the save succeeded, because the records in memory
    // are enough for a rollback until exit. The time is padded, for example "09:05:03".
    UndoStack::push(app, 4, "tune", format("%02d:%02d:%02d", t.hour, t.minute, t.second));
    return saved;
}

}  // namespace rgw
