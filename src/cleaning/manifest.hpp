#pragma once
// The quarantine manifest: one line per stored file, "stored name TAB source
// path" and CR LF. The reader takes whatever a session holds, so it must cope
// with any bytes at all.
#include <string>
#include <string_view>
#include <vector>

namespace rgw::CleanQuarantine {

inline constexpr const char* kManifest = "manifest.tsv";

struct ManifestLine {
    std::string stored;  // name inside the session
    std::string source;  // full path it was taken from
};

// The line written for one stored file.
std::string manifestLine(const std::string& stored, const std::string& source);
// Lines with a TAB, in order; the stored name is the text before the first TAB.
std::vector<ManifestLine> parseManifest(std::string_view text);
// A stored name that stays inside the session and a source that is a full path.
bool usableLine(const ManifestLine& line);

}  // namespace rgw::CleanQuarantine
