#include "update/update_text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/text.hpp"

namespace rgw {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A 64-hex-digit token, lower-cased; empty otherwise.
std::string hashToken(std::string_view t) {
    if (t.size() != 64) return {};
    for (char c : t)
        if (!isHex(c)) return {};
    return toLower(t);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool scriptSafePath(std::string_view name) {
    if (name.empty() || !isValidUtf8(name)) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '"') return false;
    return true;
}

namespace {

// JSON from outside, parsed without a tree deeper than a few levels.
nlohmann::json shallowJson(const std::string& text) {
    return nlohmann::json::parse(
        text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= 4; }, false);
}

}  // namespace

std::optional<std::vector<uint32_t>> parseVersion(const std::string& text) {
    const auto parts = split(text, '.');
    if (parts.empty() || parts.size() > 8) return std::nullopt;
    std::vector<uint32_t> out;
    for (const auto& p : parts) {
        if (p.empty() || p.size() > 9) return std::nullopt;
        uint32_t v = 0;
        for (char c : p) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<uint32_t>(c - '0');
        }
        out.push_back(v);
    }
    return out;
}

bool isNewerVersion(const std::string& offered, const std::string& current) {
    auto a = parseVersion(offered), b = parseVersion(current);
    if (!a || !b) return false;
    const size_t n = std::max(a->size(), b->size());
    a->resize(n, 0);
    b->resize(n, 0);
    return *a > *b;
}

std::string normaliseHash(const std::string& text) {
    {
        const auto j = shallowJson(text);
        if (j.is_object()) {
            for (const char* key : {"sha256", "hash"}) {
                const auto it = j.find(key);
                if (it != j.end()) return it->is_string() ? hashToken(trim(it->get<std::string>())) : std::string();
            }
            return {};
        }
    }
    // One line: the hash, then optionally white space and a file name ("*name" too).
    const std::string_view t = trim(text);
    if (t.find('\n') != std::string_view::npos) return {};
    const size_t end = t.find_first_of(" \t");
    return hashToken(t.substr(0, end));
}

std::optional<SwapScript> swapScript(const std::string& exePath, const std::string& workFolder,
                                     const std::string& systemFolder, uint32_t pid) {
    const std::string name = fileName(exePath), work = fileName(workFolder);
    // The script runs in the working folder, which must be the program's folder's own.
    if (!iequals(parentPath(workFolder), parentPath(exePath))) return std::nullopt;
    for (const std::string* p : {&name, &work, &systemFolder})
        if (!scriptSafePath(*p)) return std::nullopt;
    if (pid == 0) return std::nullopt;
    const std::string id = std::to_string(pid);
    // Each name only ever inside double quotes, so what cmd expands is taken literally.
    const std::string exe = "\".\\%RGW_SWAP_EXE%\"", next = "\".\\%RGW_SWAP_EXE%.new\"",
                      old = "\".\\%RGW_SWAP_EXE%.old\"";
    // Started from the program's folder, the new program has it as its
    // current folder rather than the working folder, which it would hold on to.
    const std::string start = "start \"\" " + exe;
    SwapScript s;
    s.lines = {
        "@echo off",
        // From the working folder to the program's folder: no folder's path is
        // written anywhere, so none can be misread. Before setlocal, so that
        // leaving the script (at its end) comes back here, not to the working folder.
        "cd ..",
        "setlocal EnableExtensions DisableDelayedExpansion",
        "set /a rounds=0",
        ":wait",
        // System tools by full path: cmd looks for a bare name in the current folder and the PATH first.
        "\"%RGW_SWAP_SYSTEM%\\tasklist.exe\" /fi \"PID eq " + id +
            "\" /nh 2>nul | \"%RGW_SWAP_SYSTEM%\\find.exe\" \" " + id + " \" >nul",
        "if errorlevel 1 goto swap",
        "set /a rounds+=1",
        "if %rounds% geq " + std::to_string(kSwapWaitRounds) + " goto gaveup",
        "\"%RGW_SWAP_SYSTEM%\\ping.exe\" 127.0.0.1 -n 2 >nul",
        "goto wait",
        ":gaveup",
        "del /f /q " + next + " >nul 2>&1",
        "goto done",
        ":swap",
        "del /f /q " + old + " >nul 2>&1",
        "move /y " + exe + " " + old + " >nul 2>&1",
        "if errorlevel 1 goto keepold",
        "move /y " + next + " " + exe + " >nul 2>&1",
        "if errorlevel 1 goto restore",
        start,
        "if errorlevel 1 goto restore",
        "del /f /q " + old + " >nul 2>&1",
        "goto done",
        ":restore",
        "move /y " + old + " " + exe + " >nul 2>&1",
        ":keepold",
        "del /f /q " + next + " >nul 2>&1",
        start,
        ":done",
        // The working folder goes with the script in it.
        "(goto) 2>nul & rmdir /s /q \".\\%RGW_SWAP_WORK%\"",
    };
    s.variables = {
        {"RGW_SWAP_EXE", name},  // the program's file name
        {"RGW_SWAP_SYSTEM", systemFolder},
        {"RGW_SWAP_WORK", work},  // the working folder's name
        // A pipe makes cmd start more cmds by this variable: the system's own.
        {"ComSpec", joinPath(systemFolder, "cmd.exe")},
    };
    return s;
}

bool signedForVersion(std::string_view trustedComment, std::string_view version) {
    if (version.empty()) return false;
    if (startsWith(trustedComment, "rigwarden ")) trustedComment.remove_prefix(10);
    return trustedComment == version;
}

std::optional<FeedOffer> readFeed(const std::string& text, const std::string& current, const std::string& host) {
    if (text.size() > 65536) return std::nullopt;
    const auto j = shallowJson(text);
    if (!j.is_object()) return std::nullopt;
    auto str = [&](const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    FeedOffer o{str("version"), str("url"), str("message")};
    if (!isNewerVersion(o.version, current)) return std::nullopt;
    const auto a = parseHttpsAddress(o.url);
    if (!a || toLower(a->host) != toLower(host)) return std::nullopt;
    o.message = validUtf8(o.message.substr(0, 500));
    return o;
}

}  // namespace rgw
