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
    bool tampered() const { return exists && !clean; }
};

inline constexpr std::string_view kStockLoaderLine = "module.exports=require('./core.asar');";
inline constexpr std::string_view kStockLoaderText = "module.exports = require('./core.asar');\n";
inline constexpr uint64_t kLoaderMaxClean = 256;

// The loader text in the one form the stock check compares.
std::string normaliseLoader(std::string_view text);
bool isStockLoader(std::string_view text);

// Every install, flavor ascending, then newest app folder first.
std::vector<DiscordInstall> findDiscordInstalls(Protection& p);
// The install whose loader is this path, or nothing.
bool findInstall(Protection& p, const std::string& indexPath, DiscordInstall& out);
std::string installToJson(Protection& p, const DiscordInstall& install);

}  // namespace rgw::protection
