#pragma once
// Small text helpers shared by every feature.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rgw {

// "%.1f %s" over B, KB, MB, GB, TB in steps of 1024.
std::string formatSize(uint64_t bytes);

// The page's JSON string rule: quote and backslash escaped, CR and LF as \n,
// other control bytes dropped, everything from 0x20 up copied. Ill-formed
// UTF-8 becomes U+FFFD first, so the result is always a valid JSON string.
std::string jsonQuote(std::string_view s);

// The acknowledgement's rule: the text arrives unchanged. Quote and backslash
// are escaped, control bytes written as JSON escapes (\t, \n, \r, \u00XX),
// ill-formed UTF-8 replaced by U+FFFD.
std::string ackQuote(std::string_view s);

std::string toLower(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool iequals(std::string_view a, std::string_view b);
std::vector<std::string> split(std::string_view s, char sep);
// Bytes below 0x20 become spaces, so a record never holds its own tab or line break.
std::string flattenControls(std::string_view s);
// Whether s is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view s);
// s with every byte that is not part of a well-formed UTF-8 sequence replaced
// by U+FFFD, so the text can always be written as JSON.
std::string validUtf8(std::string_view s);
// Text for display with each control, bidirectional override or other invisible
// character written out as \u202E (invalid bytes as U+FFFD), so a name can't hide what it is.
std::string visibleControls(std::string_view text);
// The longest run of whole characters from the start of s that takes at most
// maxBytes bytes; ill-formed bytes become U+FFFD first, so a cut never ends
// inside a character.
std::string cutUtf8(std::string_view s, size_t maxBytes);
// An outside name or text as a record may hold it: well-formed, no control
// bytes (they become spaces), at most maxBytes bytes of whole characters.
std::string outsideText(std::string_view s, size_t maxBytes);
// Appends one code point as UTF-8.
void appendUtf8(std::string& out, uint32_t cp);
// Leading decimal integer (optional sign), 0 when there is none, like atoi.
long long leadingInt(std::string_view s);
// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Windows path helpers (backslash separators).
std::string joinPath(std::string_view dir, std::string_view name);
std::string parentPath(std::string_view path);
std::string fileName(std::string_view path);

}  // namespace rgw
