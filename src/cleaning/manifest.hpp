#pragma once
// The quarantine manifest: one line per stored file, "stored name TAB source
// path" and CR LF. The reader takes whatever a session holds (any program of
// the user can write there), so it must cope with any bytes at all.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rgw::platform {
class Files;
}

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
// The same for a manifest read a part at a time: each line with a TAB is
// handed on in order as it is read, so memory does not grow with the number of
// lines. A line longer than kMaxManifestLine is handed on as an unusable one
// (empty stored name). Stops when each returns false. False, with *readError,
// when a part of the file could not be read (the lines before it were handed on).
inline constexpr size_t kMaxManifestLine = 1 << 20;
bool forEachManifestLine(platform::Files& files, const std::string& path,
                         const std::function<bool(const ManifestLine&)>& each, bool* readError);
// A stored name that stays inside the session (not the manifest itself) and a
// source that is a plain full path.
bool usableLine(const ManifestLine& line);

// A path in the plain form "X:\name\name" (drive letter in upper case, "/"
// read as "\"), or nothing when it is not one: "." or ".." parts, empty
// parts, "\\?\", device ("\\.\", CON, NUL, COM1, ...) and UNC forms, a ":"
// past the drive (an alternate data stream), characters Windows forbids, and
// names ending in a dot or a space (Windows strips those, so they would name
// another file than they say).
std::optional<std::string> plainPath(std::string_view path);
// Whether a plain path lies strictly below a plain root, comparing names as
// Windows does, on whole names. A root name "*" stands for any one name.
bool liesBelow(std::string_view path, std::string_view root);

}  // namespace rgw::CleanQuarantine
