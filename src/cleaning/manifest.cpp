#include "cleaning/manifest.hpp"

#include <cctype>

#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "platform/files.hpp"

namespace rgw::CleanQuarantine {

namespace {

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with ¹ ² ³), CONIN$ and CONOUT$,
// with any extension: Windows opens the device, not a file of that name.
bool isDeviceName(std::string_view name) {
    const std::string base = toLower(name.substr(0, name.find('.')));
    std::string_view b = base;
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    if (b == "con" || b == "prn" || b == "aux" || b == "nul" || b == "conin$" || b == "conout$") return true;
    if (b.size() < 4 || (b.substr(0, 3) != "com" && b.substr(0, 3) != "lpt")) return false;
    const std::string_view digit = b.substr(3);
    return (digit.size() == 1 && std::isdigit(static_cast<unsigned char>(digit[0]))) || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// One name of a path as Windows would take it literally.
bool plainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::string_view("<>:\"|?*\\/").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return !isDeviceName(name);
}

std::vector<std::string_view> names(std::string_view plain) {
    std::vector<std::string_view> out;
    size_t start = 3;
    while (start < plain.size()) {
        size_t end = plain.find('\\', start);
        if (end == std::string_view::npos) end = plain.size();
        out.push_back(plain.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string manifestLine(const std::string& stored, const std::string& source) {
    return stored + "\t" + source + "\r\n";
}

namespace {

// Hands on each line with a TAB of text that ends a line (the text past the
// last line break is left); returns where the unused rest starts, or npos
// when each asked to stop.
size_t eachLine(std::string_view text, bool whole, const std::function<bool(const ManifestLine&)>& each) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (!whole) return start;
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        if (!each({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))})) return std::string_view::npos;
    }
    return text.size();
}

}  // namespace

std::vector<ManifestLine> parseManifest(std::string_view text) {
    std::vector<ManifestLine> lines;
    eachLine(text, true, [&](const ManifestLine& l) {
        lines.push_back(l);
        return true;
    });
    return lines;
}

bool forEachManifestLine(platform::Files& files, const std::string& path,
                         const std::function<bool(const ManifestLine&)>& each, bool* readError) {
    constexpr uint64_t kPart = 256 * 1024;
    std::string pending;    // the start of a line whose end is not read yet
    bool overLong = false;  // pending is the rest of a line too long to hand on
    uint64_t offset = 0;
    for (;;) {
        const auto part = files.readPart(path, offset, kPart);
        if (!part) {
            if (readError) *readError = true;
            return false;
        }
        offset += part->size();
        const bool atEnd = part->empty();
        if (overLong) {
            // What is left of the line that was too long, up to its end.
            const size_t end = part->find('\n');
            if (end == std::string::npos && !atEnd) continue;
            pending.assign(*part, end == std::string::npos ? part->size() : end + 1);
            overLong = false;
        } else {
            pending += *part;
        }
        const size_t rest = eachLine(pending, atEnd, each);
        if (rest == std::string_view::npos || atEnd) return true;
        pending.erase(0, rest);
        if (pending.size() > kMaxManifestLine) {
            // A line with a TAB is one a whole read would hand on: it goes, unusable.
            if (pending.find('\t') != std::string::npos && !each({"", ""})) return true;
            pending.clear();
            overLong = true;
        }
    }
}

bool usableLine(const ManifestLine& line) {
    if (!plainName(line.stored) || sameName(line.stored, kManifest)) return false;
    return plainPath(line.source).has_value();
}

std::optional<std::string> plainPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '/') c = '\\';
    if (p.size() < 4 || !std::isalpha(static_cast<unsigned char>(p[0])) || p[1] != ':' || p[2] != '\\')
        return std::nullopt;
    p[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    for (std::string_view name : names(p))
        if (!plainName(name)) return std::nullopt;
    if (p.back() == '\\') return std::nullopt;  // an empty last name
    return p;
}

bool liesBelow(std::string_view path, std::string_view root) {
    if (path.size() < 3 || root.size() < 3 || path[0] != root[0]) return false;
    const auto p = names(path), r = names(root);
    if (p.size() <= r.size()) return false;
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i] != "*" && !sameName(p[i], r[i])) return false;
    return true;
}

}  // namespace rgw::CleanQuarantine
