#pragma once
// Reading and writing registry hives in the "Windows Registry Editor Version
// 5.00" text format (UTF-16LE with a byte order mark, as regedit writes it,
// or UTF-8).
#include <map>
#include <string>

#include "platform/platform.hpp"

namespace rgw::platform::sim {

struct RegKey {
    std::string path;  // as first written, without the root ("Software\\Foo")
    // Values by lower-case name; the pair keeps the name's own spelling.
    std::map<std::string, std::pair<std::string, RegValue>> values;
};

// Keys by lower-case path, so lookups ignore case as Windows does.
using RegHive = std::map<std::string, RegKey>;

// Parses a .reg text. Keys of other roots than `root` are skipped; malformed
// lines are skipped. Never throws.
RegHive parseRegFile(const std::string& bytes, const std::string& root);
std::string writeRegFile(const RegHive& hive, const std::string& root);

}  // namespace rgw::platform::sim
