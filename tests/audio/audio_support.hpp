#pragma once
// Simulated PCs with audio endpoints and an Equalizer APO install.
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

// The notices raised (Done, Issue, Notice), without the features' own balloons.
inline std::vector<Raised> noticesOf(const TestPc& pc) {
    std::vector<Raised> out;
    for (auto& r : raised(pc))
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
}

}  // namespace rgw::test
