/*
 * Keeps two registry hives in memory, loaded from .reg files at construction and written back
 * whole after each change. Keys and value names are indexed in lower case, so lookups ignore case,
 * while the original spelling is stored beside them for listing. A change passes its refusal
 * checks first, then takes the mutex, edits the map, calls persist() and adds a journal entry.
 * Refused changes and removals that find nothing return false and leave both file and journal
 * untouched.
 */
#include <fstream>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

const char* rootName(Hive h) {
    return h == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Brings "\Software\App\" and "Software\App" to the same form. Case is kept for the journal and
// for new keys, so callers lower the result themselves before a lookup.
std::string normalKey(std::string key) {
    while (!key.empty() && key.back() == '\\') key.pop_back();
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    return key;
}

// A "regWrite" fault on "<hive>\<key>\<name>" refuses writes and deletions of
// that value; HKLM refuses every change without Administrator rights, as
// RegCreateKeyEx and RegSetValueEx answer a standard user (access denied).
bool refused(SimMachine& m, Hive h, const std::string& key, const std::string& name) {
    if (h == Hive::LocalMachine && !m.system.isAdmin() && !AsAdministrator::active()) return true;
    return m.matchFault("regWrite", std::string(rootName(h)) + "\\" + normalKey(key) + "\\" + name).has_value();
}

}  // namespace

SimRegistry::SimRegistry(SimMachine& m) : m_(m) {
    hkcu_ = parseRegFile(readHostFile(m.dir() / "registry" / "HKEY_CURRENT_USER.reg"), rootName(Hive::CurrentUser));
    hklm_ = parseRegFile(readHostFile(m.dir() / "registry" / "HKEY_LOCAL_MACHINE.reg"), rootName(Hive::LocalMachine));
}

// Callers hold mutex_, since the whole hive is read here. The inner block closes the stream before
// the rename, so the finished text replaces the old file in one step and a reader does not meet a
// half-written one.
void SimRegistry::persist(Hive h) {
    std::error_code ec;
    fs::create_directories(m_.dir() / "registry", ec);
    const fs::path target = m_.dir() / "registry" / (std::string(rootName(h)) + ".reg");
    const fs::path tmp = target.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << writeRegFile(hive(h), rootName(h));
    }
    fs::rename(tmp, target, ec);
}

bool SimRegistry::keyExists(Hive h, const std::string& key) {
    std::lock_guard lock(mutex_);
    return hive(h).count(toLower(normalKey(key))) > 0;
}

std::optional<RegValue> SimRegistry::get(Hive h, const std::string& key, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto& hv = hive(h);
    auto k = hv.find(toLower(normalKey(key)));
    if (k == hv.end()) return std::nullopt;
    auto v = k->second.values.find(toLower(name));
    if (v == k->second.values.end()) return std::nullopt;
    // Each entry is a pair of the name as written and the value, hence the second "second".
    return v->second.second;
}

bool SimRegistry::set(Hive h, const std::string& key, const std::string& name, const RegValue& value) {
    const std::string path = normalKey(key);
    if (path.empty() || refused(m_, h, key, name)) return false;
    std::lock_guard lock(mutex_);
    auto& hv = hive(h);
    // Creating a key creates its parents, as RegCreateKeyEx does.
    std::string prefix;
    // Setting a value in "Software\App\Run" makes sure of "software", "software\app" and
    // "software\app\run" in turn. A key that already exists keeps its first spelling.
    for (const auto& part : split(path, '\\')) {
        prefix = prefix.empty() ? part : prefix + "\\" + part;
        auto& k = hv[toLower(prefix)];
        if (k.path.empty()) k.path = prefix;
    }
    // Unlike a key, a value takes the spelling of the latest write, because the stored pair is
    // replaced whole.
    hv[toLower(path)].values[toLower(name)] = {name, value};
    persist(h);
    m_.journal({{"kind", "registry"}, {"op", "set"}, {"hive", rootName(h)}, {"key", path}, {"name", name}});
    return true;
}

bool SimRegistry::removeValue(Hive h, const std::string& key, const std::string& name) {
    if (refused(m_, h, key, name)) return false;
    std::lock_guard lock(mutex_);
    auto& hv = hive(h);
    auto k = hv.find(toLower(normalKey(key)));
    // The key stays even when its last value goes; only removeKey() takes keys away.
    if (k == hv.end() || k->second.values.erase(toLower(name)) == 0) return false;
    persist(h);
    m_.journal(
        {{"kind", "registry"}, {"op", "deleteValue"}, {"hive", rootName(h)}, {"key", normalKey(key)}, {"name", name}});
    return true;
}

bool SimRegistry::removeKey(Hive h, const std::string& key) {
    const std::string lower = toLower(normalKey(key));
    // Rights are tested directly instead of through refused(), so "regWrite" faults, which name a
    // single value, do not stop a key's deletion.
    if (lower.empty() || (h == Hive::LocalMachine && !m_.system.isAdmin() && !AsAdministrator::active())) return false;
    std::lock_guard lock(mutex_);
    auto& hv = hive(h);
    const size_t before = hv.size();
    // The added backslash limits the match to real descendants: removing "software\app" takes
    // "software\app\run" but leaves "software\apple".
    std::erase_if(hv, [&](const auto& kv) { return kv.first == lower || startsWith(kv.first, lower + "\\"); });
    if (hv.size() == before) return false;
    persist(h);
    m_.journal({{"kind", "registry"}, {"op", "deleteKey"}, {"hive", rootName(h)}, {"key", normalKey(key)}});
    return true;
}

std::vector<std::string> SimRegistry::valueNames(Hive h, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    auto& hv = hive(h);
    auto k = hv.find(toLower(normalKey(key)));
    if (k != hv.end())
        for (const auto& [lower, nv] : k->second.values) out.push_back(nv.first);
    return out;
}

std::vector<std::string> SimRegistry::subkeys(Hive h, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    const std::string prefix = toLower(normalKey(key)) + "\\";
    for (const auto& [lower, k] : hive(h)) {
        if (!startsWith(lower, prefix)) continue;
        const std::string rest = lower.substr(prefix.size());
        // A further backslash means a deeper level, so under "software" the key "software\app" is
        // listed and "software\app\run" is not.
        if (rest.find('\\') == std::string::npos) out.push_back(fileName(k.path));
    }
    return out;
}

void SimRegistry::liveInput(const std::string& line) {
    const size_t brace = line.find('{');
    if (brace == std::string::npos) return;
    const auto j = nlohmann::json::parse(line.substr(brace), nullptr, false);
    if (!j.is_object()) return;
    // Only the exact text "HKLM" selects the machine hive; any other string means the current
    // user's.
    const Hive h = j.value("hive", "HKCU") == "HKLM" ? Hive::LocalMachine : Hive::CurrentUser;
    const std::string key = j.value("key", ""), name = j.value("name", "");
    // Must stay alive until the set or removal below has run, or HKLM changes would be refused for
    // a standard user. A matching "regWrite" fault still applies.
    AsAdministrator other;  // another program, which may hold Administrator rights
    if (startsWith(line, "registry set ")) {
        RegValue v = RegValue::str(j.value("value", ""));
        if (j.value("expand", false)) v.type = RegType::ExpandString;
        set(h, key, name, v);
    } else if (startsWith(line, "registry delete ")) {
        removeValue(h, key, name);
    }
}

}  // namespace rgw::platform::sim
