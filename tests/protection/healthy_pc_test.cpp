// A healthy gaming PC, scanned through the real program's stdio bridge: known,
// signed programs in their usual places are no findings.
#include <gtest/gtest.h>

#include <cstdio>

#include "protect_support.hpp"
#include "protection/startup.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

const std::string kStartup = "C:\\Users\\Gamer\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";

// A .reg expandable string (hex(2): UTF-16LE with its terminating zero).
std::string expandableReg(const std::string& text) {
    std::string out = "hex(2):";
    char byte[8];
    for (const char c : text) {
        std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
        out += byte;
    }
    return out + "00,00";
}

// A program file and its valid signature.
void signedProgram(TestPc& pc, const std::string& path, const std::string& publisher) {
    pc.file(path, "MZ");
    pc.machine["signatures"][path] = {{"signed", true}, {"publisher", publisher}};
}

// Steam, Spotify, NVIDIA's overlay, Windows' SecurityHealth, a Startup folder
// shortcut and one the older startup tool turned off.
void healthyPc(TestPc& pc) {
    signedProgram(pc, "C:\\Program Files (x86)\\Steam\\steam.exe", "Valve Corp.");
    signedProgram(pc, "C:\\Users\\Gamer\\AppData\\Roaming\\Spotify\\Spotify.exe", "Spotify AB");
    signedProgram(pc, "C:\\Program Files\\NVIDIA Corporation\\NVIDIA app\\CEF\\NVIDIA Overlay.exe",
                  "NVIDIA Corporation");
    signedProgram(pc, "C:\\Windows\\System32\\SecurityHealthSystray.exe", "Microsoft Windows");
    signedProgram(pc, "C:\\Program Files\\LGHUB\\lghub.exe", "Logitech Inc");
    signedProgram(pc, "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe", "OBS Project");
    pc.file(kStartup + "\\Logitech G HUB.lnk",
            R"({"target":"C:\\Program Files\\LGHUB\\lghub.exe","arguments":"--background"})");
    pc.file(kStartup + "\\OBS Studio.lnk.disabled",
            R"({"target":"C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"})");
    pc.file(kStartup + "\\desktop.ini", "[.ShellClassInfo]");
    pc.reg("HKEY_CURRENT_USER",
           "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
           "\"Steam\"=\"\\\"C:\\\\Program Files (x86)\\\\Steam\\\\steam.exe\\\" -silent\"\n"
           "\"Spotify\"=\"C:\\\\Users\\\\Gamer\\\\AppData\\\\Roaming\\\\Spotify\\\\Spotify.exe --autostart "
           "--minimized\"\n");
    pc.reg("HKEY_LOCAL_MACHINE",
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
           "\"SecurityHealth\"=" +
               expandableReg("%windir%\\system32\\SecurityHealthSystray.exe") +
               "\n"
               "\"NvOverlay\"=\"\\\"C:\\\\Program Files\\\\NVIDIA Corporation\\\\NVIDIA app\\\\CEF\\\\NVIDIA "
               "Overlay.exe\\\" --startup\"\n");
}

TEST(HealthyPc, ScanOfKnownSignedProgramsAndShortcutsHasNoFinding) {
    TestPc pc;
    healthyPc(pc);
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpScan\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"scanResult\",\"payload\":{\"ok\":true,\"lastScan\""));
    EXPECT_TRUE(program.waitForOutput("\"findings\":[],")) << program.output();

    // The shortcut is judged by what it starts; the one turned off elsewhere is listed as off.
    program.send("{\"cmd\":\"dpStartupList\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupList\""));
    EXPECT_TRUE(program.waitForOutput("\"name\":\"Logitech G HUB.lnk\",\"source\":\"Startup folder\""))
        << program.output();
    EXPECT_TRUE(
        program.waitForOutput("\"path\":\"C:\\\\Program Files\\\\LGHUB\\\\lghub.exe\",\"publisher\":\"Logitech "
                              "Inc\",\"signed\":\"yes\",\"enabled\":true"));
    EXPECT_TRUE(program.waitForOutput("\"name\":\"OBS Studio.lnk\",\"source\":\"Startup folder\""));
    EXPECT_TRUE(program.waitForOutput("\"publisher\":\"OBS Project\",\"signed\":\"yes\",\"enabled\":false"));

    // Turned on here, it is the same entry under its own name again.
    const std::string obs = protection::startupId("Startup folder", "OBS Studio.lnk");
    program.send("{\"cmd\":\"dpStartupEnable\",\"key\":\"" + obs + "\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupEnable\",\"payload\":{\"ok\":true,\"id\":\"" + obs + "\""));
    EXPECT_TRUE(pc.exists(kStartup + "\\OBS Studio.lnk"));
    EXPECT_FALSE(pc.exists(kStartup + "\\OBS Studio.lnk.disabled"));
}

}  // namespace
}  // namespace rgw::test
