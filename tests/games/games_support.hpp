#pragma once
// Simulated PCs with game installs, and what the game tests look at.
#include <fstream>
#include <iterator>
#include <string>

#include "games/game_library.hpp"
#include "support/test_pc.hpp"
#include "systools/systools_support.hpp"

namespace rgw::test {

inline const char* kBalancedAnswer = "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)";
inline const char* kCustomAnswer = "Power Scheme GUID: 1a2b3c4d-0000-4e5f-8a9b-0123456789ab  (My Quiet Plan)";

// A Steam manifest for appid with name and install folder.
inline std::string manifest(const std::string& appId, const std::string& name, const std::string& dir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appId + "\"\n\t\"name\"\t\t\"" + name + "\"\n\t\"installdir\"\t\t\"" +
           dir + "\"\n}\n";
}

// A Steam game in library root (…\steamapps) with one executable of size bytes.
inline void steamGame(TestPc& pc, const std::string& root, const std::string& appId, const std::string& name,
                      const std::string& dir, const std::string& exe, size_t size = 2000) {
    pc.file(root + "\\appmanifest_" + appId + ".acf", manifest(appId, name, dir));
    if (!exe.empty()) pc.file(root + "\\common\\" + dir + "\\" + exe, std::string(size, 'x'));
}

// Has the simulated PC write both hives once in its own form, so that later
// registry files compare byte for byte with them.
inline void settleRegistry(TestPc& pc) {
    auto& reg = pc.sim().registry;
    platform::sim::AsAdministrator probe;  // the machine's own form, whoever runs the program
    for (auto hive : {platform::Hive::CurrentUser, platform::Hive::LocalMachine}) {
        reg.set(hive, "Software\\Probe", "x", platform::RegValue::dword(1));
        reg.removeKey(hive, "Software\\Probe");
    }
}

// Both hives' registry files, one after the other.
inline std::string registryFiles(const TestPc& pc) {
    std::string out;
    for (const char* hive : {"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"}) {
        std::ifstream in(pc.dir() / "registry" / hive, std::ios::binary);
        out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        out += '\n';
    }
    return out;
}

inline std::vector<std::string> ids(App& app) {
    std::vector<std::string> out;
    for (const auto& g : GameLibrary::entries(app)) out.push_back(g.id);
    return out;
}

}  // namespace rgw::test
