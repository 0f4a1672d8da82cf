#pragma once
// Simulated PCs with Discord installs, and reading protection events.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/app.hpp"
#include "support/test_pc.hpp"

namespace rgw::test {

inline const std::string kLocal = "C:\\Users\\Gamer\\AppData\\Local";
inline const std::string kStock = "module.exports = require('./core.asar');\n";
inline const std::string kEvil = "require('./evil.js');\nmodule.exports = require('./core.asar');\n";

inline std::string coreDir(const std::string& flavor = "Discord", const std::string& app = "app-1.0.9001",
                           const std::string& mod = "discord_desktop_core-1") {
    return kLocal + "\\" + flavor + "\\" + app + "\\modules\\" + mod + "\\discord_desktop_core";
}

inline std::string loader(const std::string& flavor = "Discord", const std::string& app = "app-1.0.9001") {
    return coreDir(flavor, app) + "\\index.js";
}

// A core folder with core.asar and the given loader text.
inline void install(TestPc& pc, const std::string& dir, const std::string& loaderText) {
    pc.file(dir + "\\core.asar", "asar");
    pc.file(dir + "\\index.js", loaderText);
}

// The user's Run key holding Steam only: the baseline a startup watch starts from.
inline void runKeyWithSteam(TestPc& pc) {
    pc.reg("HKEY_CURRENT_USER",
           "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n\"Steam\"=\"C:\\\\Steam\\\\steam."
           "exe\"\n");
}

// Messages the channel holds, drained.
inline std::vector<std::string> drainEvents(App& app) {
    std::vector<std::string> out;
    app.protection.events.drain([&](const std::string& m) { out.push_back(m); });
    return out;
}

// Collects events until one holds the text; a bound against hanging, not a measurement.
inline bool waitForEvent(App& app, const std::string& text, std::vector<std::string>& seen, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        for (auto& m : drainEvents(app)) seen.push_back(std::move(m));
        for (const auto& m : seen)
            if (m.find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline size_t countHolding(const std::vector<std::string>& msgs, const std::string& text) {
    size_t n = 0;
    for (const auto& m : msgs) n += m.find(text) != std::string::npos;
    return n;
}

}  // namespace rgw::test
