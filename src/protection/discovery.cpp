#include "protection/discovery.hpp"

#include <algorithm>

#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"

namespace rgw::protection {

using platform::PathType;

namespace {

constexpr uint64_t kLoaderReadCap = 65536;

bool allOf(std::string_view s, std::string_view allowed) {
    return s.find_first_not_of(allowed) == std::string_view::npos;
}

bool acceptedAppFolder(const std::string& name) {
    return name.size() >= 5 && iequals(name.substr(0, 4), "app-") &&
           allOf(std::string_view(name).substr(4), "0123456789.");
}

bool acceptedCoreModule(const std::string& name) {
    constexpr std::string_view prefix = "discord_desktop_core-";
    return name.size() >= 22 && iequals(name.substr(0, prefix.size()), prefix) &&
           allOf(std::string_view(name).substr(prefix.size()), "0123456789");
}

std::vector<platform::DirEntry> listDir(platform::Files& files, const std::string& dir) {
    std::vector<platform::DirEntry> out;
    files.list(dir, [&](const platform::DirEntry& e) { out.push_back(e); });
    return out;
}

bool isScriptOrProgram(const std::string& name) {
    static constexpr const char* kExts[] = {".js",   ".cjs", ".mjs", ".asar", ".exe", ".dll",
                                            ".node", ".cmd", ".bat", ".ps1",  ".vbs"};
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = toLower(name.substr(dot));
    return std::any_of(std::begin(kExts), std::end(kExts), [&](const char* e) { return ext == e; });
}

void coreCheck(Protection& p, DiscordInstall& in) {
    platform::Files& files = p.pc.files;
    const platform::PathStatus st = files.status(in.path);
    std::string raw;
    if (st.type == PathType::None && st.error == platform::FileError::None) {
        in.exists = false;
    } else {
        // A loader whose status cannot be read exists as far as safety goes: it is not clean.
        in.exists = true;
        in.size = st.size;
        in.mtime = st.modified;
        in.oversize = in.size > kLoaderMaxClean;
        bool truncated = false;
        if (st.type == PathType::File && readFileCapped(files, in.path, kLoaderReadCap, raw, &truncated) && !truncated)
            in.clean = isStockLoader(raw);
        else
            raw.clear();
        if (in.oversize) in.clean = false;
    }
    in.linked = in.linked || st.link;
    in.coreAsar = files.type(in.coreDir + "\\core.asar") != PathType::None;
    std::string package;
    bool packageCut = false;
    if (!readFileCapped(files, in.coreDir + "\\package.json", kLoaderReadCap, package, &packageCut)) package.clear();
    if (!package.empty()) {
        const std::string main = packageMain(package);
        if (!main.empty() && !isStockMain(main)) {
            in.mainHijacked = true;
            in.main = main;
        }
    }
    in.contentHash = fnv1a(package, fnv1a(std::string_view("\0", 1), fnv1a(raw)));
    const std::string lowered = toLower(raw);
    const std::string mainName = toLower(fileName(normalisePath(in.main)));
    for (const auto& e : listDir(files, in.coreDir)) {
        const std::string path = in.coreDir + "\\" + e.name;
        if (!e.isDir &&
            (iequals(e.name, "index.js") || iequals(e.name, "core.asar") || iequals(e.name, "package.json")))
            continue;
        if (e.isDir && (iequals(e.name, "app") || iequals(e.name, "core.asar.unpacked"))) continue;
        if (!e.isDir && isScriptOrProgram(e.name)) {
            const std::string name = toLower(e.name);
            const bool referenced = (!lowered.empty() && lowered.find(name) != std::string::npos) ||
                                    (!mainName.empty() && (name == mainName || name == mainName + ".js"));
            in.extras.push_back({path, false, referenced});
        } else {
            in.others.push_back({path, e.isDir, false});
        }
    }
}

}  // namespace

std::vector<DiscordInstall> findDiscordInstalls(Protection& p) {
    std::vector<DiscordInstall> out;
    const std::string local = p.localAppData();
    if (local.empty()) return out;
    platform::Files& files = p.pc.files;
    for (const char* flavor : kFlavors) {
        const std::string root = local + "\\" + flavor;
        if (files.type(root) != PathType::Directory) continue;
        // Folders that are links are judged by what they point at (a stealer
        // can hide a tampered tree behind one); repair never writes through them.
        for (const auto& app : listDir(files, root)) {
            if (!app.isDir || !acceptedAppFolder(app.name)) continue;
            const std::string appDir = root + "\\" + app.name;
            const bool appLinked = app.isLink || files.status(appDir + "\\modules").link;
            for (const auto& mod : listDir(files, appDir + "\\modules")) {
                if (!mod.isDir || !acceptedCoreModule(mod.name)) continue;
                DiscordInstall in;
                in.flavor = flavor;
                in.appDir = appDir;
                in.coreDir = appDir + "\\modules\\" + mod.name + "\\discord_desktop_core";
                const auto st = files.status(in.coreDir);
                if (st.type != PathType::Directory) continue;
                in.linked = appLinked || mod.isLink || st.link;
                in.path = in.coreDir + "\\index.js";
                coreCheck(p, in);
                out.push_back(std::move(in));
            }
        }
    }
    // Plain code-unit order, as the UTF-16 names compare (ASCII names here).
    std::stable_sort(out.begin(), out.end(), [](const DiscordInstall& a, const DiscordInstall& b) {
        if (a.flavor != b.flavor) return a.flavor < b.flavor;
        return a.appDir > b.appDir;
    });
    return out;
}

std::string packageMain(std::string_view packageJson) {
    const auto doc = parseJson(packageJson);
    if (!doc || !doc->isObject()) return {};
    // JSON.parse keeps the last of repeated keys, and so does Node.
    std::string main;
    for (size_t i = 0; i < doc->keys.size(); ++i)
        if (doc->keys[i] == "main") main = doc->items[i].type == JsonValue::Type::String ? doc->items[i].text : "";
    return main;
}

bool isStockMain(std::string_view main) {
    std::string m = toLower(normalisePath(main));
    while (startsWith(m, ".\\")) m.erase(0, 2);
    return m == "index.js" || m == "index";
}

bool findInstall(Protection& p, const std::string& indexPath, DiscordInstall& out) {
    for (auto& in : findDiscordInstalls(p)) {
        if (sameName(in.path, indexPath)) {
            out = std::move(in);
            return true;
        }
    }
    return false;
}

std::string installToJson(Protection& p, const DiscordInstall& in) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::string s = "{\"flavor\":" + dpQuote(in.flavor) + ",\"appDir\":" + dpQuote(in.appDir) +
                    ",\"coreDir\":" + dpQuote(in.coreDir) + ",\"path\":" + dpQuote(in.path) +
                    ",\"exists\":" + b(in.exists) + ",\"clean\":" + b(in.clean) + ",\"coreAsar\":" + b(in.coreAsar) +
                    ",\"oversize\":" + b(in.oversize) + ",\"tampered\":" + b(in.tampered()) +
                    ",\"mainHijacked\":" + b(in.mainHijacked) + ",\"main\":" + dpQuote(in.main) +
                    ",\"linked\":" + b(in.linked) + ",\"size\":" + std::to_string(in.size) +
                    ",\"sizeText\":" + dpQuote(sizeText(in.size)) +
                    ",\"mtime\":" + dpQuote(timeText(p.pc.clock, in.mtime)) + ",\"extras\":[";
    for (size_t i = 0; i < in.extras.size(); ++i)
        s += std::string(i ? "," : "") + "{\"path\":" + dpQuote(in.extras[i].path) +
             ",\"isDir\":false,\"referenced\":" + b(in.extras[i].referenced) + "}";
    s += "],\"others\":[";
    for (size_t i = 0; i < in.others.size(); ++i)
        s += std::string(i ? "," : "") + "{\"path\":" + dpQuote(in.others[i].path) +
             ",\"isDir\":" + b(in.others[i].isDir) + "}";
    return s + "]}";
}

}  // namespace rgw::protection
