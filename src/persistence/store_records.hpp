#pragma once
// rgw.store's text split into its records' lines, apart from the App, so the
// reader can be checked on any text.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rgw {

inline constexpr size_t kMaxHealthSamples = 56;

// Converts text in the system ANSI code page to UTF-8.
using AnsiToUtf8 = std::function<std::string(std::string_view)>;

// Text read from a file the program or an older version may have written:
// valid UTF-8 stays as it is, anything else is taken as ANSI code-page text.
std::string fileText(std::string_view text, const AnsiToUtf8& ansi);

// Each line's text after its first word and a space, by that word, in file
// order; lines without a space are skipped. Empty unless the first line
// begins with RGW1.
using StoreLines = std::map<std::string, std::vector<std::string>>;
std::optional<StoreLines> storeLines(const std::string& text, const AnsiToUtf8& ansi);

}  // namespace rgw
