// What Windows refuses a program that the plain file calls would let through:
//  - a standard user's rights: without Administrator rights nothing under
//    C:\Windows, C:\Program Files, C:\Program Files (x86) or C:\Users\Default
//    can be made or changed, nothing in another account's profile can even be
//    read, and in C:\ProgramData and C:\Windows\Temp new files and folders
//    can be made but only their maker may change them; machine.json's
//    "writableFolders" are folders the user owns (an install of their own);
//  - read-only, hidden and system attributes, kept in attributes.json;
//  - files that running processes hold open without delete sharing.
#include <fstream>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

thread_local int AsAdministrator::depth_ = 0;

namespace {

// path is root itself or lies below it (both in lower case).
bool under(const std::string& path, const std::string& root) {
    return path == root || (startsWith(path, root) && path.size() > root.size() && path[root.size()] == '\\');
}

// A Windows path as the rules compare it: backslashes, no trailing one, lower case.
std::string normal(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return toLower(path);
}

FileAttributes parseAttributes(const json& names) {
    FileAttributes a;
    if (!names.is_array()) return a;
    for (const auto& n : names) {
        if (!n.is_string()) continue;
        const std::string name = toLower(n.get<std::string>());
        a.readOnly |= name == "readonly";
        a.hidden |= name == "hidden";
        a.system |= name == "system";
    }
    return a;
}

json attributeNames(const FileAttributes& a) {
    json out = json::array();
    if (a.readOnly) out.push_back("readOnly");
    if (a.hidden) out.push_back("hidden");
    if (a.system) out.push_back("system");
    return out;
}

// Profiles every account may read (Public also write).
bool sharedProfile(const std::string& name) {
    return name == "public" || name == "default" || name == "default user" || name == "all users";
}

}  // namespace

SimFiles::SimFiles(SimMachine& m) : m_(m) {
    for (const auto& grant : m_.config().value("writableFolders", json::array()))
        if (grant.is_string()) grants_.push_back(normal(grant.get<std::string>()));
    const json saved = json::parse(readHostFile(m_.dir() / "attributes.json"), nullptr, false);
    if (!saved.is_object()) return;
    for (const auto& [path, names] : saved.items()) {
        const FileAttributes a = parseAttributes(names);
        if (a.any()) attributes_[normal(path)] = {path, a};
    }
}

std::string SimFiles::windowsPath(const std::string& host) const {
    const std::string drives = (m_.dir() / "drives").native();
    const std::string& p = host;
    if (p.size() < drives.size() + 2 || p.compare(0, drives.size(), drives) != 0) return {};
    std::string out =
        p.substr(drives.size() + 1, 1) + ":\\" + (p.size() > drives.size() + 3 ? p.substr(drives.size() + 3) : "");
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

std::string SimFiles::key(const std::string& host) const {
    return normal(windowsPath(host));
}

FileError SimFiles::rights(const fs::path& host, Change c) {
    if (m_.system.isAdmin() || AsAdministrator::active()) return FileError::None;
    return rightsAt(key(host), c);
}

FileError SimFiles::rightsAt(const std::string& path, Change c) {
    if (m_.system.isAdmin() || AsAdministrator::active()) return FileError::None;
    if (path.empty()) return FileError::None;
    for (const auto& grant : grants_)
        if (under(path, grant)) return FileError::None;
    if (under(path, "c:\\users") && path.size() > 9) {
        const std::string rest = path.substr(9);
        const std::string account = rest.substr(0, rest.find('\\'));
        if (account == "public") return FileError::None;
        if (!sharedProfile(account) && account != toLower(m_.user())) return FileError::AccessDenied;
    }
    if (c == Change::Read) return FileError::None;
    if (under(path, "c:\\programdata") || under(path, "c:\\windows\\temp")) {
        if (c == Change::Create) return FileError::None;
        std::lock_guard lock(rulesMutex_);
        for (const auto& made : created_)
            if (under(path, made)) return FileError::None;
        return FileError::AccessDenied;
    }
    for (const char* root : {"c:\\windows", "c:\\program files", "c:\\program files (x86)", "c:\\users\\default"})
        if (under(path, root)) return FileError::AccessDenied;
    return FileError::None;
}

void SimFiles::madeByUser(const fs::path& host) {
    if (m_.system.isAdmin() || AsAdministrator::active()) return;
    madeByUserAt(key(host));
}

void SimFiles::madeByUserAt(const std::string& path) {
    if (m_.system.isAdmin() || AsAdministrator::active()) return;
    if (!under(path, "c:\\programdata") && !under(path, "c:\\windows\\temp")) return;
    std::lock_guard lock(rulesMutex_);
    created_.push_back(path);
}

FileError SimFiles::held(const fs::path& host, bool below) {
    return heldAt(windowsPath(host), below);
}

FileError SimFiles::heldAt(const std::string& path, bool below) {
    return !path.empty() && m_.processes.holds(path, below) ? FileError::InUse : FileError::None;
}

FileAttributes SimFiles::attributesOf(const fs::path& host) {
    std::lock_guard lock(rulesMutex_);
    const auto it = attributes_.find(key(host));
    return it == attributes_.end() ? FileAttributes{} : it->second.second;
}

void SimFiles::setAttributesOf(const fs::path& host, const FileAttributes& a) {
    const std::string k = key(host);
    if (k.empty()) return;
    std::lock_guard lock(rulesMutex_);
    const auto it = attributes_.find(k);
    if (!a.any()) {
        if (it == attributes_.end()) return;
        attributes_.erase(it);
    } else {
        attributes_[k] = {windowsPath(host), a};
    }
    saveAttributes();
}

void SimFiles::movedAttributes(const fs::path& from, const fs::path& to) {
    movedAttributesAt(key(from), key(to), windowsPath(to));
}

void SimFiles::movedAttributesAt(const std::string& a, const std::string& b, const std::string& target) {
    if (a.empty() || b.empty()) return;
    std::lock_guard lock(rulesMutex_);
    bool changed = false;
    // What was at the target is gone (a replaced file), then the entry and
    // everything below it take their new names.
    for (auto it = attributes_.begin(); it != attributes_.end();)
        if (under(it->first, b)) {
            it = attributes_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    std::vector<std::pair<std::string, FileAttributes>> moved;  // the rest of the path below, the attributes
    for (auto it = attributes_.begin(); it != attributes_.end();)
        if (under(it->first, a)) {
            moved.emplace_back(it->second.first.substr(std::min(it->second.first.size(), a.size())), it->second.second);
            it = attributes_.erase(it);
        } else {
            ++it;
        }
    for (const auto& [rest, attrs] : moved) attributes_[normal(target + rest)] = {target + rest, attrs};
    if (changed || !moved.empty()) saveAttributes();
}

void SimFiles::saveAttributes() {
    json out = json::object();
    for (const auto& [k, entry] : attributes_) out[entry.first] = attributeNames(entry.second);
    const fs::path target = m_.dir() / "attributes.json";
    const fs::path tmp = target.string() + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file << out.dump(2) << "\n";
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
}

FileError SimFiles::clearAttributes(const std::string& path) {
    return setAttributes(path, {});
}

FileError SimFiles::setAttributes(const std::string& path, const FileAttributes& attributes) {
    if (FileError f = fault("write", path); f != FileError::None) return f;
    const HostEntry e = resolve(path);
    if (e.path.empty()) return FileError::InvalidPath;
    if (FileError w = wayClear(e, true); w != FileError::None) return w;
    if (!e.exists()) return FileError::NotFound;
    if (FileError r = rights(e.path, Change::Modify); r != FileError::None) return r;
    setAttributesOf(e.path, attributes);
    return FileError::None;
}

bool SimProcesses::holds(const std::string& windowsPath, bool below) {
    std::lock_guard lock(mutex_);
    for (const auto& p : procs_)
        for (const auto& held : p.holds)
            // Below a folder: the held pattern, read as text, lies inside it.
            if (globMatch(held, windowsPath) || (below && globMatch(windowsPath + "\\*", held))) return true;
    return false;
}

}  // namespace rgw::platform::sim
