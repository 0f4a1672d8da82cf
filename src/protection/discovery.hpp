#pragma once
// Discord installs of the user and whether their core loader is the stock one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rgw::protection {

class Protection;

struct DiscordExtra {
    std::string path;
    bool isDir = false;
    bool referenced = false;  // the loader's text names it
};

struct DiscordInstall {
    std::string flavor;
    std::string appDir;   // %LOCALAPPDATA%\<flavor>\app-<version>
    std::string coreDir;  // <appDir>\modules\discord_desktop_core-<n>\discord_desktop_core
    std::string path;     // <coreDir>\index.js
    bool exists = false;
    bool clean = false;
    bool coreAsar = false;
    bool oversize = false;
    uint64_t size = 0;
    int64_t mtime = 0;  // Unix seconds, 0 when missing
    std::vector<DiscordExtra> extras;
    std::vector<DiscordExtra> others;  // referenced is unused
    // The core folder's package.json names another file than index.js as the
    // module's entry ("main"): Discord then runs that file instead.
    bool mainHijacked = false;
    std::string main;  // package.json's "main" as written, when hijacked
    // The app, module or core folder (or the loader) is a link or junction:
    // it is judged by what it points at, and never written through.
    bool linked = false;
    uint64_t contentHash = 0;  // of the loader's and package.json's bytes, to tell one change from another
    bool tampered() const { return (exists && !clean) || mainHijacked; }
};

inline constexpr std::string_view kStockLoaderLine = "module.exports=require('./core.asar');";
inline constexpr std::string_view kStockLoaderText = "module.exports = require('./core.asar');\n";
inline constexpr uint64_t kLoaderMaxClean = 256;
inline constexpr std::string_view kStockPackageJson =
    "{\n  \"name\": \"discord_desktop_core\",\n  \"version\": \"0.0.0\",\n  \"private\": \"true\",\n  \"main\": "
    "\"index.js\"\n}\n";

// The entry package.json names, as Node reads it (the last "main" of the top
// object); empty when there is none or the text is not JSON.
std::string packageMain(std::string_view packageJson);
// Whether that entry is the loader itself ("index.js", "./index", ...).
bool isStockMain(std::string_view main);

// The loader text in the one form the stock check compares.
std::string normaliseLoader(std::string_view text);
bool isStockLoader(std::string_view text);

// Every install, flavor ascending, then newest app folder first.
std::vector<DiscordInstall> findDiscordInstalls(Protection& p);
// The install whose loader is this path, or nothing.
bool findInstall(Protection& p, const std::string& indexPath, DiscordInstall& out);
std::string installToJson(Protection& p, const DiscordInstall& install);

}  // namespace rgw::protection
