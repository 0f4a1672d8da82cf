/*
 * Works out from the text of a startup command which file a script or loader host is told to run,
 * and brings paths into one spelling. hostedTarget splits the arguments, trims each down to its
 * path part, has the caller's expand fill in variables, and passes the first full path through
 * collapseDots. isFullPath decides for both what counts as full. The code here does not look at
 * the disk itself, so a returned path need not exist.
 */
#include "protection/startup_paths.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/text.hpp"

namespace rgw::protection {

namespace {

// "C:x" and "C:" fail: without the separator they depend on the drive's current folder.
bool isFullPath(std::string_view p) {
    if (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))
        return true;
    return p.size() >= 3 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

// The name without folder and without ".exe", lower case.
std::string baseName(std::string_view program) {
    const size_t cut = program.find_last_of("\\/");
    std::string name = toLower(cut == std::string_view::npos ? program : program.substr(cut + 1));
    if (endsWith(name, ".exe")) name.resize(name.size() - 4);
    return name;
}

// Split as a command line is: blanks outside double quotes separate, the quotes go.
std::vector<std::string> arguments(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // Quotes count as an argument even with nothing between them. They may also open in
            // mid-argument: -File:"C:\a b.ps1" stays whole.
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any || !cur.empty()) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

std::string collapseDots(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    if (!isFullPath(p)) return p;
    // The root stays: "X:" or "\\server\share".
    std::string root;
    std::string_view rest(p);
    if (p[1] == ':') {
        root = p.substr(0, 2);
        rest.remove_prefix(2);
    } else {
        // For "\\srv\share\a\..\b", at goes from 5 to 11, so root is "\\srv\share" and the parts
        // come down to "b". With nothing after the share, the whole text is root.
        size_t at = p.find('\\', 2);
        at = at == std::string::npos ? p.size() : p.find('\\', at + 1);
        if (at == std::string::npos) at = p.size();
        root = p.substr(0, at);
        rest.remove_prefix(at);
    }
    std::vector<std::string_view> parts;
    // Noted before the loop uses rest up; the last step needs it to tell "C:\" from "C:".
    const bool belowRoot = !rest.empty();
    while (!rest.empty()) {
        const size_t cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out = root;
    for (const auto& part : parts) {
        out += '\\';
        out += part;
    }
    // "C:\.." is "C:\"; a bare root ("\\server\share") stays as it was.
    if (parts.empty() && belowRoot) out += '\\';
    return out;
}

bool isScriptHost(std::string_view program) {
    static constexpr const char* kHosts[] = {"wscript", "cscript",  "mshta",    "powershell", "pwsh",
                                             "cmd",     "rundll32", "regsvr32", "node"};
    const std::string name = baseName(program);
    return std::any_of(std::begin(kHosts), std::end(kHosts), [&](const char* h) { return name == h; });
}

std::string hostedTarget(std::string_view host, std::string_view args,
                         const std::function<std::string(const std::string&)>& expand) {
    const bool dll = baseName(host) == "rundll32";
    for (std::string a : arguments(args)) {
        // A switch may carry its value after a colon (regsvr32 /i:file, -File:file).
        if (!a.empty() && (a[0] == '/' || a[0] == '-')) {
            // A switch without a colon is skipped, and its value is met as the next argument, as
            // in -File C:\x.ps1.
            const size_t colon = a.find(':');
            if (colon == std::string::npos) continue;
            a.erase(0, colon + 1);
        }
        // PowerShell's "& 'C:\x.ps1'" form.
        const size_t lead = a.find_first_not_of("&' ");
        a.erase(0, lead == std::string::npos ? a.size() : lead);
        while (!a.empty() && (a.back() == '\'' || a.back() == ';')) a.pop_back();
        std::string path = expand(a);
        // Cut for rundll32 alone, since a comma may be part of a file name given to another host.
        if (dll) path = path.substr(0, path.find(','));
        if (isFullPath(path)) return collapseDots(path);
    }
    return {};
}

}  // namespace rgw::protection
