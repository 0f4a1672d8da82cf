#include "platform/shared/console_text.hpp"

#include <algorithm>

namespace rgw::platform {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A console tool writing UTF-16 puts a zero byte after every ASCII character
// (line ends, blanks, digits, Latin letters); zero high bytes are rarer
// (U+0100, U+0400, U+3000). Text in a code page holds no zero byte at all.
bool looksUtf16Le(std::string_view bytes) {
    const size_t n = std::min<size_t>(bytes.size(), 512);
    size_t odd = 0, even = 0;
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] == '\0') ++(i % 2 ? odd : even);
    return odd > even;
}

}  // namespace

std::string decodeConsoleOutput(std::string_view bytes, unsigned codePage) {
    if (startsWith(bytes, "\xFF\xFE")) return codePageToUtf8(bytes.substr(2), kCodePageUtf16Le);
    if (looksUtf16Le(bytes)) return codePageToUtf8(bytes, kCodePageUtf16Le);
    if (startsWith(bytes, "\xEF\xBB\xBF")) return codePageToUtf8(bytes.substr(3), kCodePageUtf8);
    return codePageToUtf8(bytes, codePage);
}

}  // namespace rgw::platform
