// The stock loader rule: the text a Discord core loader may hold, in the
// one form the check compares.
#include "protection/discovery.hpp"

namespace rgw::protection {

// Works in two passes: the first cleans the bytes and squeezes runs of spaces to one, the second
// drops spaces beside punctuation. So a = ( "x" ) ; becomes a=('x'); in the end.
std::string normaliseLoader(std::string_view text) {
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string a;
    for (const char c : text) {
        // Dropped outright, not turned into a space: words parted only by a line break run
        // together.
        if (c == '\r' || c == '\n' || c == '\t') continue;
        if (c == ' ') {
            if (!a.empty() && a.back() != ' ') a += ' ';
            continue;
        }
        a += c == '"' ? '\'' : c;
    }
    while (!a.empty() && a.back() == ' ') a.pop_back();
    const size_t lead = a.find_first_not_of(' ');
    a.erase(0, lead == std::string::npos ? a.size() : lead);
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == ' ') {
            const char next = i + 1 < a.size() ? a[i + 1] : '\0';
            if (!out.empty() && (out.back() == '=' || out.back() == '(')) continue;
            if (next == ')' || next == ',' || next == ';' || next == '=') continue;
        }
        out += a[i];
    }
    return out;
}

bool isStockLoader(std::string_view text) {
    // An exact match, so one extra statement fails it; kStockLoaderLine must itself be in
    // normalised form.
    return normaliseLoader(text) == kStockLoaderLine;
}

}  // namespace rgw::protection
