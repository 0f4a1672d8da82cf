#pragma once
// Simulated PCs with audio endpoints and an Equalizer APO install.
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_pc.hpp"
#include "systools/systools_support.hpp"

namespace rgw::test {

inline const std::string kHeadset = "{0.0.0.00000000}.{6a1c0b2e-7d41-4c55-9a0e-1f2d3c4b5a60}";
inline const std::string kSpeakers = "{0.0.0.00000000}.{0b9e8d7c-6f5a-4e3d-8c2b-1a0f9e8d7c6b}";
inline const std::string kMic = "{0.0.1.00000000}.{5e4d3c2b-1a09-4f8e-b7d6-c5b4a3928170}";
inline const std::string kRenderKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\{6a1c0b2e-7d41-4c55-9a0e-1f2d3c4b5a60}";
inline const std::string kApoDir = "C:\\Program Files\\EqualizerAPO";
inline const std::string kConfig = "C:\\Program Files\\EqualizerAPO\\config\\config.txt";
inline const std::string kActive = "C:\\Program Files\\EqualizerAPO\\config\\RGW\\active.txt";
inline const std::string kBackup = "C:\\Program Files\\EqualizerAPO\\config\\RGW\\config.bak";
inline const std::string kDataDir = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden";

// Headset (default for playback) and speakers, one microphone.
inline void audioEndpoints(TestPc& pc) {
    pc.machine["audio"] = {
        {"playback", {{{"id", kHeadset}, {"name", "Headset (Arctis 7)"}}, {{"id", kSpeakers}, {"name", "Speakers"}}}},
        {"recording", {{{"id", kMic}, {"name", "Microphone (Arctis 7)"}}}},
        {"defaults", {{"playback", kHeadset}, {"recording", kMic}}}};
}

// A driver's own values in the headset's effect slots: loudness's stream and
// mode effects and the spatial sound format, each "{DRIVER}".
inline void driverEffects(TestPc& pc) {
    pc.reg("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\" + kRenderKey +
                                     "\\FxProperties]\n"
                                     "\"{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},1\"=\"{DRIVER}\"\n"
                                     "\"{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},2\"=\"{DRIVER}\"\n\n"
                                     "[HKEY_LOCAL_MACHINE\\" +
                                     kRenderKey +
                                     "\\Properties]\n"
                                     "\"{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},0\"=\"{DRIVER}\"\n");
}

// An audio_effects.json in the data folder, as any program of the user can
// write it, with a "{PLANTED}" record for each of those slots; its text.
inline std::string plantedEffectRecords(TestPc& pc) {
    nlohmann::json planted = nlohmann::json::object();
    for (const char* slot : {"\\FxProperties|{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},1",
                             "\\FxProperties|{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},2",
                             "\\Properties|{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},0"})
        planted["reg|HKLM|" + kRenderKey + slot] = "sz:{PLANTED}";
    pc.file(kDataDir + "\\audio_effects.json", planted.dump());
    return planted.dump();
}

// The notices raised (Done, Issue, Notice), without the features' own balloons.
inline std::vector<Raised> noticesOf(const TestPc& pc) {
    std::vector<Raised> out;
    for (auto& r : balloons(pc))
        if (r.kind == "Done" || r.kind == "Issue" || r.kind == "Notice") out.push_back(r);
    return out;
}

inline Raised lastNotice(const TestPc& pc) {
    const auto all = noticesOf(pc);
    return all.empty() ? Raised{} : all.back();
}

inline void apoInstalled(TestPc& pc, const std::string& config = "Include: example.txt\n") {
    pc.file(kConfig, config);
    pc.file(kApoDir + "\\EqualizerAPO.dll", "MZdll");
    // Its installer lets every user change the config folder, as its editor does.
    pc.machine["writableFolders"].push_back(kApoDir + "\\config");
}

}  // namespace rgw::test
