#include "persistence/store_records.hpp"

#include <sstream>

#include "common/text.hpp"

namespace rgw {

std::string fileText(std::string_view text, const AnsiToUtf8& ansi) {
    if (isValidUtf8(text)) return std::string(text);
    // The converter is outside code: what it gives is made valid too.
    return validUtf8(ansi ? ansi(text) : std::string(text));
}

std::optional<StoreLines> storeLines(const std::string& text, const AnsiToUtf8& ansi) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.size() < 4 || !startsWith(line, "RGW1")) return std::nullopt;
    StoreLines lines;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line an older version wrote in the ANSI code page is taken as such.
        line = fileText(line, ansi);
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        lines[line.substr(0, sp)].push_back(line.substr(sp + 1));
    }
    return lines;
}

}  // namespace rgw
