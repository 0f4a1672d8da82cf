#pragma once
// File names compared the way Windows compares them: ignoring case, with the
// upper-case mapping of its file systems (É equals é, Я equals я), not only
// for ASCII.
#include <string>
#include <string_view>

namespace rgw {

// The name with every letter mapped to its upper case (Latin-1, Latin
// Extended-A, Greek, Cyrillic and ASCII); other code points and bytes that are
// not UTF-8 are kept as they are. Two names are the same file name when their
// folded forms are equal.
std::string foldName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

}  // namespace rgw
