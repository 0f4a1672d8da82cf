/*
 * Stateless helpers that clean a field for writing and take apart lines that were read.
 */
#include "persistence/store_section.hpp"

#include "common/text.hpp"

namespace rgw {

std::string storeField(std::string_view s) {
    return flattenControls(s);
}

std::string withoutCr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::map<std::string, std::string> nameValues(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> out;
    for (const auto& l : lines) {
        const size_t eq = l.find('=');
        // Nothing is trimmed: "a=b=c" stores "b=c" under "a", and "=x" is kept under an empty
        // name.
        if (eq != std::string::npos) out[l.substr(0, eq)] = l.substr(eq + 1);
    }
    return out;
}

}  // namespace rgw
