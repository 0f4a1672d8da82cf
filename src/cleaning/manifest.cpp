#include "cleaning/manifest.hpp"

#include <cctype>

#include "common/text.hpp"

namespace rgw::CleanQuarantine {

namespace {

bool isFullPath(std::string_view p) {
    const bool drive = p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '\\';
    return drive || startsWith(p, "\\\\");
}

}  // namespace

std::string manifestLine(const std::string& stored, const std::string& source) {
    return stored + "\t" + source + "\r\n";
}

std::vector<ManifestLine> parseManifest(std::string_view text) {
    std::vector<ManifestLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        lines.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    return lines;
}

bool usableLine(const ManifestLine& line) {
    const std::string_view s = line.stored;
    if (s.empty() || s == "." || s == ".." || s.find_first_of("\\/:") != std::string_view::npos) return false;
    return isFullPath(line.source);
}

}  // namespace rgw::CleanQuarantine
