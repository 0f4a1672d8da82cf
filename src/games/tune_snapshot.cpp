#include "games/tune_snapshot.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>

#include "audio/audio_devices.hpp"
#include "common/hex.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_tools.hpp"
#include "games/tunes.hpp"
#include "persistence/store_file.hpp"
#include "services/command_runner.hpp"
#include "services/undo_stack.hpp"
#include "systools/debloat_tables.hpp"

namespace rgw {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace TuneSnapshot {

namespace {

constexpr const char* kAbsent = "absent";
constexpr std::string_view kWordsPrefix = "words:";

// The records lie in the store file, which any program of the user can edit,
// and Rollback or Restore defaults may run elevated: a machine-wide value or
// key is put back only where the program itself writes one. These are
// hardware GPU scheduling, the debloat's policies, and the effect values of
// a playback endpoint (any endpoint: the one selected when they were recorded).
bool isEndpointEffectKey(std::string_view key) {
    const std::string render = std::string(platform::kRenderEndpointsKey) + "\\";
    if (key.size() <= render.size() || !iequals(key.substr(0, render.size()), render)) return false;
    const auto parts = split(std::string(key.substr(render.size())), '\\');
    return parts.size() == 2 && !parts[0].empty() &&
           (iequals(parts[1], "FxProperties") || iequals(parts[1], "Properties"));
}

bool isOwnMachineValue(const std::string& key, const std::string& name) {
    for (const auto& v : tunes::kTunedValues)
        if (v.hive == Hive::LocalMachine && iequals(key, v.key) && iequals(name, v.name)) return true;
    for (const auto& w : debloat::kMachineWrites)
        if (iequals(key, w.key) && iequals(name, w.name)) return true;
    if (!isEndpointEffectKey(key)) return false;
    for (const char* effect : {audio::kLoudnessStream, audio::kLoudnessMode, audio::kLoudnessEnable,
                               audio::kLoudnessRelease, audio::kSpatialFormat, audio::kSpatialEnable, audio::kRawMode})
        if (iequals(name, effect)) return true;
    return false;
}

// Whether key is ancestor itself or lies below it (any case).
bool isAtOrBelow(std::string_view key, std::string_view ancestor) {
    return iequals(key, ancestor) || (key.size() > ancestor.size() && key[ancestor.size()] == '\\' &&
                                      iequals(key.substr(0, ancestor.size()), ancestor));
}

// A key that writing one of those values can have created: its own key or a parent of it.
bool isOwnMachineKey(const std::string& key) {
    for (const auto& v : tunes::kTunedValues)
        if (v.hive == Hive::LocalMachine && isAtOrBelow(v.key, key)) return true;
    for (const auto& w : debloat::kMachineWrites)
        if (isAtOrBelow(w.key, key)) return true;
    // An effect key, an endpoint's own key, or the Render key and its parents.
    return isEndpointEffectKey(key) || isEndpointEffectKey(key + "\\FxProperties") ||
           isAtOrBelow(platform::kRenderEndpointsKey, key);
}

// %XX for the bytes a record line or the key's separators cannot hold.
std::string escape(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%' || c == '=' || c == '|' || c == 0x7f)
            out += format("%%%02X", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::optional<uint64_t> number(std::string_view s) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t next = n * 10 + static_cast<uint64_t>(c - '0');
        if (next / 10 != n) return std::nullopt;
        n = next;
    }
    return n;
}

void setIfMissing(App& app, const std::string& key, const std::string& value) {
    std::lock_guard lock(app.games.tuneLock);
    app.games.tuneSnapshot.try_emplace(key, value);
}

bool has(App& app, const std::string& key) {
    std::lock_guard lock(app.games.tuneLock);
    return app.games.tuneSnapshot.count(key) != 0;
}

}  // namespace

std::unique_lock<std::recursive_mutex> lockChange(App& app) {
    return std::unique_lock(app.games.changeLock);
}

std::string keyOf(const RegRef& ref) {
    return std::string("reg|") + (ref.hive == Hive::CurrentUser ? "HKCU" : "HKLM") + "|" + escape(ref.key) + "|" +
           escape(ref.name);
}

std::optional<RegRef> refOf(const std::string& key) {
    const auto parts = split(key, '|');
    if (parts.size() != 4 || parts[0] != "reg" || (parts[1] != "HKCU" && parts[1] != "HKLM")) return std::nullopt;
    auto k = unescape(parts[2]), n = unescape(parts[3]);
    if (!k || !n || k->empty()) return std::nullopt;
    return RegRef{parts[1] == "HKCU" ? Hive::CurrentUser : Hive::LocalMachine, *k, *n};
}

std::string valueText(const std::optional<RegValue>& v) {
    if (!v) return kAbsent;
    switch (v->type) {
        case RegType::String: return "sz:" + escape(v->text);
        case RegType::ExpandString: return "expand:" + escape(v->text);
        case RegType::Dword: return "dword:" + std::to_string(v->number);
        case RegType::Qword: return "qword:" + std::to_string(v->number);
        case RegType::MultiString: {
            std::string out = "multi:";
            for (size_t i = 0; i < v->lines.size(); ++i) {
                if (i) out += '|';
                out += escape(v->lines[i]);
            }
            return out;
        }
        case RegType::Binary: {
            return "hex:" + hexOf(v->bytes.data(), v->bytes.size());
        }
    }
    return kAbsent;
}

bool parseValueText(const std::string& text, std::optional<RegValue>& out) {
    out.reset();
    if (text == kAbsent) return true;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string type = text.substr(0, colon);
    const std::string_view rest = std::string_view(text).substr(colon + 1);
    RegValue v;
    if (type == "sz" || type == "expand") {
        auto t = unescape(rest);
        if (!t) return false;
        v.type = type == "sz" ? RegType::String : RegType::ExpandString;
        v.text = *t;
    } else if (type == "dword" || type == "qword") {
        auto n = number(rest);
        if (!n || (type == "dword" && *n > 0xffffffffu)) return false;
        v.type = type == "dword" ? RegType::Dword : RegType::Qword;
        v.number = *n;
    } else if (type == "multi") {
        v.type = RegType::MultiString;
        if (!rest.empty())
            for (const auto& line : split(rest, '|')) {
                auto t = unescape(line);
                if (!t) return false;
                v.lines.push_back(*t);
            }
    } else if (type == "hex") {
        if (rest.size() % 2) return false;
        v.type = RegType::Binary;
        for (size_t i = 0; i < rest.size(); i += 2) {
            std::string pair(1, '%');
            pair.append(rest.substr(i, 2));
            auto t = unescape(pair);
            if (!t) return false;
            v.bytes.push_back(static_cast<uint8_t>((*t)[0]));
        }
    } else {
        return false;
    }
    out = std::move(v);
    return true;
}

bool isSchemeGuid(const std::string& t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

std::string schemeGuidIn(const std::string& text) {
    for (size_t i = 0; i + 36 <= text.size(); ++i) {
        const std::string candidate = text.substr(i, 36);
        if (isSchemeGuid(candidate) && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))
            return toLower(candidate);
    }
    return {};
}

// A key the change creates goes again on rollback, when nothing else was put in it.
std::string keyRecordOf(Hive hive, const std::string& key) {
    return std::string("regkey|") + (hive == Hive::CurrentUser ? "HKCU" : "HKLM") + "|" + escape(key);
}

// The key and each missing parent that writing a value into it will create.
void recordMissingKeys(App& app, Hive hive, const std::string& key) {
    for (std::string k = key; !k.empty() && !app.pc.registry.keyExists(hive, k);) {
        setIfMissing(app, keyRecordOf(hive, k), kAbsent);
        const size_t cut = k.rfind('\\');
        k = cut == std::string::npos ? std::string() : k.substr(0, cut);
    }
}

void recordValues(App& app, const std::vector<RegRef>& values) {
    for (const auto& ref : values) {
        const std::string key = keyOf(ref);
        if (has(app, key)) continue;
        recordMissingKeys(app, ref.hive, ref.key);
        setIfMissing(app, key, valueText(app.pc.registry.get(ref.hive, ref.key, ref.name)));
    }
}

void recordAddedWords(App& app, const RegRef& ref, const std::vector<std::string>& words) {
    const std::string key = keyOf(ref);
    if (words.empty() || has(app, key)) return;
    std::string text(kWordsPrefix);
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) text += ' ';
        text += escape(words[i]);
    }
    recordMissingKeys(app, ref.hive, ref.key);
    setIfMissing(app, key, text);
}

bool isText(const std::optional<RegValue>& v) {
    return v && (v->type == RegType::String || v->type == RegType::ExpandString);
}

std::optional<std::vector<std::string>> addedWordsOf(const std::string& text) {
    if (text.compare(0, kWordsPrefix.size(), kWordsPrefix) != 0) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& w : split(text.substr(kWordsPrefix.size()), ' ')) {
        auto word = unescape(w);
        if (!word) return std::nullopt;
        if (!word->empty()) out.push_back(*word);
    }
    return out;
}

std::string withoutWords(const std::string& text, const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : split(text, ' ')) {
        if (w.empty() || std::any_of(words.begin(), words.end(), [&](const std::string& x) { return iequals(w, x); }))
            continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::map<std::string, std::string> recordsOf(App& app, const std::vector<RegRef>& values) {
    std::map<std::string, std::string> out;
    for (const auto& ref : values) {
        for (std::string k = ref.key; !k.empty() && !app.pc.registry.keyExists(ref.hive, k);) {
            out.try_emplace(keyRecordOf(ref.hive, k), kAbsent);
            const size_t cut = k.rfind('\\');
            k = cut == std::string::npos ? std::string() : k.substr(0, cut);
        }
        out.try_emplace(keyOf(ref), valueText(app.pc.registry.get(ref.hive, ref.key, ref.name)));
    }
    return out;
}

void recordPower(App& app) {
    if (has(app, "power")) return;
    const std::string answer = CommandRunner::capture(app, "powercfg /getactivescheme");
    setIfMissing(app, "power", tunes::powerPlanClassOf(answer));
    const std::string guid = schemeGuidIn(answer);
    if (!guid.empty()) setIfMissing(app, "powerGuid", guid);
}

void recordText(App& app, const std::string& key, const std::string& text) {
    setIfMissing(app, key, text);
}

std::optional<std::string> recorded(App& app, const std::string& key) {
    std::lock_guard lock(app.games.tuneLock);
    auto it = app.games.tuneSnapshot.find(key);
    if (it == app.games.tuneSnapshot.end()) return std::nullopt;
    return it->second;
}

bool empty(App& app) {
    std::lock_guard lock(app.games.tuneLock);
    return app.games.tuneSnapshot.empty();
}

void LeftOver::leave(const std::string& key, const std::string& name, const char* why) {
    keys.insert(key);
    names.push_back(name + " (" + why + ")");
}

void restoreValues(App& app, const std::map<std::string, std::string>& snapshot, LeftOver& left) {
    const bool admin = app.pc.system.isAdmin();
    auto& reg = app.pc.registry;
    std::vector<RegRef> kept;
    for (const auto& [key, text] : snapshot) {
        const auto ref = refOf(key);
        if (!ref) continue;  // the caller's
        const std::string& name = ref->name.empty() ? ref->key : ref->name;
        if (const auto words = addedWordsOf(text)) {
            // Only the change's own words go; a value that holds none of them any more stays as it is.
            const auto now = reg.get(ref->hive, ref->key, ref->name);
            if (ref->hive != Hive::CurrentUser || !isText(now)) continue;
            const std::string rest = withoutWords(now->text, *words);
            if (rest == now->text) continue;
            RegValue back = *now;
            back.text = rest;
            // Nothing but the "~" marker left: the value was the change's alone.
            const bool gone =
                std::none_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
            if (!(gone ? reg.removeValue(ref->hive, ref->key, ref->name)
                       : reg.set(ref->hive, ref->key, ref->name, back))) {
                left.leave(key, name, "could not be written");
                kept.push_back(*ref);
            }
            continue;
        }
        std::optional<RegValue> value;
        // A value record that does not read can never be put back, so it goes.
        if (!parseValueText(text, value)) continue;
        if (ref->hive == Hive::LocalMachine && !isOwnMachineValue(ref->key, ref->name)) continue;
        if (ref->hive == Hive::LocalMachine && !admin) {
            // A value that was never changed has nothing to give back.
            if (reg.get(ref->hive, ref->key, ref->name) == value) continue;
            left.leave(key, name, "run as Administrator");
            kept.push_back(*ref);
            continue;
        }
        const bool ok =
            value ? reg.set(ref->hive, ref->key, ref->name, *value)
                  : !reg.get(ref->hive, ref->key, ref->name) || reg.removeValue(ref->hive, ref->key, ref->name);
        if (!ok) {
            left.leave(key, name, "could not be written");
            kept.push_back(*ref);
        }
    }
    // Keys that were not there go again when left empty, the deepest first; a
    // key that still holds a value kept for later stays recorded with it; while
    // not elevated, an HKLM key with nothing kept in it is left as it is.
    struct CreatedKey {
        Hive hive;
        std::string name;
    };
    std::vector<CreatedKey> created;
    for (const auto& [key, text] : snapshot) {
        const auto parts = split(key, '|');
        if (parts.size() != 3 || parts[0] != "regkey" || text != kAbsent) continue;
        const Hive hive = parts[1] == "HKCU" ? Hive::CurrentUser : Hive::LocalMachine;
        const auto name = unescape(parts[2]);
        if (!name || name->empty() || (hive == Hive::LocalMachine && !isOwnMachineKey(*name))) continue;
        const bool holdsKept = std::any_of(
            kept.begin(), kept.end(), [&](const RegRef& r) { return r.hive == hive && isAtOrBelow(r.key, *name); });
        if (holdsKept)
            left.keys.insert(key);
        else if (hive == Hive::CurrentUser || admin)
            created.push_back({hive, *name});
    }
    std::sort(created.begin(), created.end(),
              [](const CreatedKey& a, const CreatedKey& b) { return a.name.size() > b.name.size(); });
    for (const auto& k : created)
        if (reg.keyExists(k.hive, k.name) && reg.valueNames(k.hive, k.name).empty() &&
            reg.subkeys(k.hive, k.name).empty())
            reg.removeKey(k.hive, k.name);
}

namespace {

// A value as an older release's one-word record holds it.
std::string wordTextNow(App& app, const tunes::SnapshotValue& v) {
    const auto current = app.pc.registry.get(v.hive, v.key, v.name);
    if (current && current->type == RegType::Dword) return std::to_string(current->number);
    if (isText(current)) return std::to_string(leadingInt(current->text));
    return v.fallback;
}

bool differsNow(App& app, const RegRef& ref, const std::string& text) {
    const auto now = app.pc.registry.get(ref.hive, ref.key, ref.name);
    if (const auto words = addedWordsOf(text)) return isText(now) && withoutWords(now->text, *words) != now->text;
    std::optional<RegValue> value;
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
constexpr const char* kPowerGroup = "power plan";
constexpr const char* kUsbGroup = "USB selective suspend";
constexpr const char* kEffectsGroup = "audio effects";

const char* groupOf(const RegRef& ref) {
    for (const auto& g : kGroups)
        if (ref.hive == g.hive && iequals(ref.key, g.key) && (!g.name || iequals(ref.name, g.name))) return g.label;
    if (isEndpointEffectKey(ref.key)) return kEffectsGroup;
    return nullptr;
}

bool isDebloatValue(const RegRef& ref) {
    for (const auto table : {std::span<const debloat::Write>(debloat::kUserWrites),
                             std::span<const debloat::Write>(debloat::kMachineWrites)})
        for (const auto& w : table)
            if (ref.hive == w.hive && iequals(ref.key, w.key) && iequals(ref.name, w.name)) return true;
    return false;
}

std::string counted(size_t n, const char* what) {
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
    for (const auto& [key, text] : snapshot) {
        if (key == "power") {
            const std::string answer = CommandRunner::capture(app, "powercfg /getactivescheme");
            const auto guid = snapshot.find("powerGuid");
            if (tunes::powerPlanClassOf(answer) != text ||
                (text == "other" && guid != snapshot.end() && schemeGuidIn(answer) != guid->second))
                out.insert(key);
        } else if (const auto ref = refOf(key)) {
            if (differsNow(app, *ref, text)) out.insert(key);
        } else if (key == edge::kUsbSuspendRecord) {
            out.insert(key);
        } else {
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
        } else if (isDebloatValue(*ref)) {
            debloatValues.insert(key);
        } else {
            others.insert(key);
        }
    }
    std::vector<std::string> out;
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
        std::lock_guard lock(app.games.tuneLock);
        snapshot = app.games.tuneSnapshot;
    }
    const std::string groups = groupsOf(changedRecords(app, snapshot));
    if (groups.empty()) return;  // nothing a restart could lose
    app.notices.issue("The tune snapshot could not be written to disk: after a restart Rollback cannot put back " +
                      groups + ". It is written again with the next save; until you exit, Rollback puts them back.");
}

std::set<std::string> olderWords(const std::map<std::string, std::string>& held) {
    std::set<std::string> out;
    for (const auto& v : tunes::kTunedValues)
        if (held.count(v.word)) out.insert(v.word);
    for (const auto& v : tunes::kTunedValues)
        if (held.count(keyOf({v.hive, v.key, v.name}))) out.erase(v.word);
    return out;
}

bool standsFor(const std::set<std::string>& older, const RegRef& ref) {
    for (const auto& v : tunes::kTunedValues)
        if (older.count(v.word) && ref.hive == v.hive && iequals(ref.key, v.key) && iequals(ref.name, v.name))
            return true;
    return false;
}

void addLater(std::map<std::string, std::string>& held, const std::map<std::string, std::string>& later) {
    const auto older = olderWords(held);
    for (const auto& [key, text] : later) {
        const auto ref = refOf(key);
        if (!ref || !standsFor(older, *ref)) held.try_emplace(key, text);
    }
}

void forgetRestored(App& app, const std::map<std::string, std::string>& snapshot, const LeftOver& left) {
    std::lock_guard lock(app.games.tuneLock);
    for (const auto& entry : snapshot)
        if (!left.keys.count(entry.first)) app.games.tuneSnapshot.erase(entry.first);
}

}  // namespace TuneSnapshot

bool takeTuneSnapshot(App& app, const std::vector<TuneSnapshot::RegRef>& more) {
    auto hold = TuneSnapshot::lockChange(app);
    TuneSnapshot::recordPower(app);
    std::set<std::string> older;
    {
        std::lock_guard lock(app.games.tuneLock);
        older = TuneSnapshot::olderWords(app.games.tuneSnapshot);
    }
    // The older one-word records stay, so an older release reads this snapshot too.
    for (const auto& v : tunes::kSnapshotValues)
        TuneSnapshot::setIfMissing(app, v.word, TuneSnapshot::wordTextNow(app, v));
    std::vector<TuneSnapshot::RegRef> refs;
    for (const auto& v : tunes::kTunedValues) refs.push_back({v.hive, v.key, v.name});
    refs.insert(refs.end(), more.begin(), more.end());
    std::erase_if(refs, [&](const TuneSnapshot::RegRef& r) { return TuneSnapshot::standsFor(older, r); });
    TuneSnapshot::recordValues(app, refs);
    const bool saved = StoreFile::save(app);
    const auto t = app.pc.clock.localNow();
    UndoStack::push(app, 4, "tune", format("%02d:%02d:%02d", t.hour, t.minute, t.second));
    return saved;
}

}  // namespace rgw
