/*
 * Keeps text records of registry values as they were before a change, and puts them back on
 * rollback. recordValues or recordAddedWords must run before the change writes, because they read
 * the present state into app.games.tuneSnapshot. restoreValues later works through a snapshot map
 * and collects in LeftOver what could not be put back; forgetRestored then erases the other
 * records. Values are stored under "reg|HKCU|key|name" and keys that did not exist under
 * "regkey|HKCU|key". tuneLock guards the map for one access at a time, while lockChange hands out
 * a separate lock for callers.
 */
#include "services/tune_snapshot.hpp"

#include <algorithm>
#include <cctype>

#include "common/hex.hpp"
#include "common/text.hpp"
#include "core/app.hpp"

namespace rgw {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace TuneSnapshot {

namespace {

// Stands for a value or key that did not exist. The other record texts contain a colon, so none of
// them can equal it.
constexpr const char* kAbsent = "absent";
// parseValueText does not know this type and refuses it, so a reader has to try addedWordsOf
// first.
constexpr std::string_view kWordsPrefix = "words:";

// %XX for the bytes a record line or the key's separators cannot hold.
std::string escape(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        // The percent sign is escaped as well, which lets unescape reverse the text exactly: "a|b"
        // becomes "a%7Cb" and "50%" becomes "50%25". A space is not escaped.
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
        // Both hex digits are checked before std::stoi sees them, since it throws on text that is
        // no number. A cut-off "%4" makes the whole text unreadable.
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::optional<uint64_t> number(std::string_view s) {
    // The largest 64-bit number has 20 digits.
    if (s.empty() || s.size() > 20) return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t next = n * 10 + static_cast<uint64_t>(c - '0');
        // After a wrap the division no longer gives n back: 18446744073709551616 wraps to 0 at its
        // last digit and is refused.
        if (next / 10 != n) return std::nullopt;
        n = next;
    }
    return n;
}

void setIfMissing(App& app, const std::string& key, const std::string& value) {
    std::lock_guard lock(app.games.tuneLock);
    // try_emplace leaves an existing record alone, so a second change to the same value cannot
    // replace the original state with the already changed one.
    app.games.tuneSnapshot.try_emplace(key, value);
}

bool has(App& app, const std::string& key) {
    std::lock_guard lock(app.games.tuneLock);
    return app.games.tuneSnapshot.count(key) != 0;
}

}  // namespace

// Whether key is ancestor itself or lies below it (any case).
bool isAtOrBelow(std::string_view key, std::string_view ancestor) {
    // The backslash test keeps Software\Foobar from counting as below Software\Foo.
    return iequals(key, ancestor) || (key.size() > ancestor.size() && key[ancestor.size()] == '\\' &&
                                      iequals(key.substr(0, ancestor.size()), ancestor));
}

std::unique_lock<std::recursive_mutex> lockChange(App& app) {
    // The lock is held for as long as the returned object lives, so the caller must keep it in a
    // variable. The mutex is recursive: a thread that already holds it can call this again.
    return std::unique_lock(app.games.changeLock);
}

std::string keyOf(const RegRef& ref) {
    // Escaping removes "|" from the key and the name, so the record key splits into exactly the
    // four fields refOf expects.
    return std::string("reg|") + (ref.hive == Hive::CurrentUser ? "HKCU" : "HKLM") + "|" + escape(ref.key) + "|" +
           escape(ref.name);
}

// Reverses keyOf, and gives nullopt for other kinds of record, which is how restoreValues tells
// them apart. An empty name is accepted because it means the key's default value; an empty key is
// not.
std::optional<RegRef> refOf(const std::string& key) {
    const auto parts = split(key, '|');
    if (parts.size() != 4 || parts[0] != "reg" || (parts[1] != "HKCU" && parts[1] != "HKLM")) return std::nullopt;
    auto k = unescape(parts[2]), n = unescape(parts[3]);
    if (!k || !n || k->empty()) return std::nullopt;
    return RegRef{parts[1] == "HKCU" ? Hive::CurrentUser : Hive::LocalMachine, *k, *n};
}

// The type goes before the first colon so that parseValueText can rebuild the value: a Dword of 5
// becomes "dword:5", and the lines a and b become "multi:a|b". Escaped lines hold no "|", so the
// separator stays unambiguous.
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

// Two outcomes leave out empty: true means the value was recorded as absent, false means the text
// could not be read. Callers must check the result before they treat empty as "remove the value".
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
        // number accepts the full 64 bits, so the 32-bit limit is checked here.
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
            // Puts a percent sign before each pair so that unescape checks and converts it: "0a"
            // becomes "%0a" and yields the single byte 10.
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
        // The 8-4-4-4-12 layout without braces puts the dashes at these offsets.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

std::string schemeGuidIn(const std::string& text) {
    // Adding to i instead of subtracting from the size avoids an unsigned wrap when the text is
    // shorter than 36 characters.
    for (size_t i = 0; i + 36 <= text.size(); ++i) {
        const std::string candidate = text.substr(i, 36);
        // A hex digit just before the candidate means it starts inside a longer run, so it is
        // passed over. The result is in lower case, or empty when nothing matches.
        if (isSchemeGuid(candidate) && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))
            return toLower(candidate);
    }
    return {};
}

// A key the change creates goes again on rollback, when nothing else was put in it.
std::string keyRecordOf(Hive hive, const std::string& key) {
    // Three fields and another first word, so refOf refuses it and the value pass of restoreValues
    // skips it.
    return std::string("regkey|") + (hive == Hive::CurrentUser ? "HKCU" : "HKLM") + "|" + escape(key);
}

// The key and each missing parent that writing a value into it will create.
void recordMissingKeys(App& app, Hive hive, const std::string& key) {
    // Walks up until a key exists: for A\B\C with only A present, it records A\B\C and A\B. After
    // the write these keys would exist and nothing would be recorded.
    for (std::string k = key; !k.empty() && !app.pc.registry.keyExists(hive, k);) {
        setIfMissing(app, keyRecordOf(hive, k), kAbsent);
        const size_t cut = k.rfind('\\');
        k = cut == std::string::npos ? std::string() : k.substr(0, cut);
    }
}

void recordValues(App& app, const std::vector<RegRef>& values) {
    for (const auto& ref : values) {
        const std::string key = keyOf(ref);
        // A value already recorded may have been changed since, so it is not read again.
        if (has(app, key)) continue;
        recordMissingKeys(app, ref.hive, ref.key);
        setIfMissing(app, key, valueText(app.pc.registry.get(ref.hive, ref.key, ref.name)));
    }
}

// Records just the words a change adds to a text value, not the whole value, so that words others
// put there later survive the rollback. A and B are stored as "words:A B". A word must not contain
// a space, because addedWordsOf splits on it.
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

// Gives nullopt both for a record of another kind and for a word that does not unescape;
// restoreValues then tries the text as a value record.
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

// Compares words in any case and joins the rest with single spaces: "~ A B" without "a" gives "~
// B".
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

// Builds the same records as recordValues, but into a map of its own; app.games.tuneSnapshot is
// neither read nor changed.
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

void recordText(App& app, const std::string& key, const std::string& text) {
    // For records in a caller's own format. They share the map, so the key must not have the form
    // keyOf or keyRecordOf gives, or restoreValues would take it for its own.
    setIfMissing(app, key, text);
}

std::optional<std::string> recorded(App& app, const std::string& key) {
    std::lock_guard lock(app.games.tuneLock);
    auto it = app.games.tuneSnapshot.find(key);
    if (it == app.games.tuneSnapshot.end()) return std::nullopt;
    // Returns a copy, so the caller can use it after the lock is released.
    return it->second;
}

bool empty(App& app) {
    std::lock_guard lock(app.games.tuneLock);
    return app.games.tuneSnapshot.empty();
}

// keys decides which records forgetRestored keeps; names gets the readable text, such as "Foo (run
// as Administrator)".
void LeftOver::leave(const std::string& key, const std::string& name, const char* why) {
    keys.insert(key);
    names.push_back(name + " (" + why + ")");
}

// Works in two passes, values first and created keys second, because a key can go only once its
// values are gone. It does not touch app.games.tuneSnapshot; that is left to forgetRestored.
void restoreValues(App& app, const std::map<std::string, std::string>& snapshot, LeftOver& left,
                   const MachineScope& own) {
    const bool admin = app.pc.system.isAdmin();
    auto& reg = app.pc.registry;
    // The values still waiting to be put back; the second pass keeps the records of the keys they
    // need.
    std::vector<RegRef> kept;
    for (const auto& [key, text] : snapshot) {
        const auto ref = refOf(key);
        if (!ref) continue;  // the caller's
        // The default value has no name, so the key is shown instead.
        const std::string& name = ref->name.empty() ? ref->key : ref->name;
        if (const auto words = addedWordsOf(text)) {
            // Only the change's own words go; a value that holds none of them any more stays as it is.
            const auto now = reg.get(ref->hive, ref->key, ref->name);
            if (ref->hive != Hive::CurrentUser || !isText(now)) continue;
            const std::string rest = withoutWords(now->text, *words);
            if (rest == now->text) continue;
            // Starting from the present value keeps its type, plain or expandable string.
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
        // An HKLM value is written only when own accepts it. A refused record is not added to
        // left, so forgetRestored erases it.
        if (ref->hive == Hive::LocalMachine && !own.value(ref->key, ref->name)) continue;
        if (ref->hive == Hive::LocalMachine && !admin) {
            // A value that was never changed has nothing to give back.
            if (reg.get(ref->hive, ref->key, ref->name) == value) continue;
            // The record stays, so a later elevated run can still put the value back.
            left.leave(key, name, "run as Administrator");
            kept.push_back(*ref);
            continue;
        }
        // A value recorded as absent that is already gone counts as restored, without a call to
        // removeValue.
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
        if (!name || name->empty() || (hive == Hive::LocalMachine && !own.key(*name))) continue;
        // A kept value in A\B holds back the records of both A\B and A.
        const bool holdsKept = std::any_of(
            kept.begin(), kept.end(), [&](const RegRef& r) { return r.hive == hive && isAtOrBelow(r.key, *name); });
        if (holdsKept)
            left.keys.insert(key);
        else if (hive == Hive::CurrentUser || admin)
            created.push_back({hive, *name});
    }
    // A subkey's path is longer than its parent's, so A\B is removed before A is tested for
    // subkeys.
    std::sort(created.begin(), created.end(),
              [](const CreatedKey& a, const CreatedKey& b) { return a.name.size() > b.name.size(); });
    // Each key is tested again at this moment, so one in which something else has since put a
    // value or subkey stays.
    for (const auto& k : created)
        if (reg.keyExists(k.hive, k.name) && reg.valueNames(k.hive, k.name).empty() &&
            reg.subkeys(k.hive, k.name).empty())
            reg.removeKey(k.hive, k.name);
}

// Erases only keys found in the given snapshot, so records added under other keys in the meantime
// survive. Records that restoreValues skipped as the caller's are erased too, unless the caller
// has put their keys into left.
void forgetRestored(App& app, const std::map<std::string, std::string>& snapshot, const LeftOver& left) {
    std::lock_guard lock(app.games.tuneLock);
    for (const auto& entry : snapshot)
        if (!left.keys.count(entry.first)) app.games.tuneSnapshot.erase(entry.first);
}

}  // namespace TuneSnapshot
}  // namespace rgw
