#pragma once
// Equalizer APO: where it is, whether another stack owns it, the include
// block in its config.txt, our active file, and its official installer.
// The only code that touches Equalizer APO's files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_devices.hpp"
#include "core/audio_state.hpp"

namespace rgw {

struct App;

namespace apo {

inline constexpr const char* kBlockBegin = "# --- RGW BEGIN ---";
inline constexpr const char* kBlockEnd = "# --- RGW END ---";
inline constexpr const char* kIncludeBlock = "# --- RGW BEGIN ---\nInclude: RGW\\active.txt\n# --- RGW END ---\n";
inline constexpr const char* kRegistryKey = "SOFTWARE\\EqualizerAPO";
inline constexpr const char* kInstallerName = "EqualizerAPO64.exe";
inline constexpr const char* kVersion = "1.4.2";
inline constexpr const char* kPrimaryPath = "/project/equalizerapo/1.4.2/EqualizerAPO64-1.4.2.exe";
inline constexpr const char* kFallbackPath = "/projects/equalizerapo/files/latest/download";
inline constexpr const char* kProjectPath = "/projects/equalizerapo/";
inline constexpr uint64_t kMinInstallerBytes = 400000;
inline constexpr uint32_t kInstallWaitMs = 900000;
inline constexpr const char* kOtherStackRefusal = "Another APO stack is present. RGW will not overwrite it.";

// Equalizer APO's folders on this PC: its own registry values when they name
// a plain drive path, else the default install folder.
struct Paths {
    std::string install, config;
    std::string mainConfig() const { return config + "\\config.txt"; }
    std::string engine() const { return install + "\\EqualizerAPO.dll"; }
    std::string own() const { return config + "\\RGW"; }
    std::string backup() const { return own() + "\\config.bak"; }
    std::string active() const { return own() + "\\active.txt"; }
    // The active file's content before an A/B switch went dry.
    std::string abWet() const { return own() + "\\ab-wet.txt"; }
    std::vector<std::string> markers() const { return {config + "\\ArtTuneDB", config + "\\HeSuVi"}; }
};
Paths paths(App& app);

// The include block put into a main configuration's text. Lines someone
// added inside an old block (by hand or with Equalizer APO's editor) are kept,
// right after the new block so they still follow the include; *kept counts them.
std::string hookedText(const std::string& config, size_t* kept = nullptr);

// Text for one line of an Equalizer APO file: valid UTF-8 with every control
// character, line or paragraph separator made a blank, so nothing from
// outside can start a line of its own (a "Preamp:" or a "VSTPlugin:").
std::string oneLine(std::string_view text);

// The "Device:" pattern that selects exactly one playback endpoint.
// Equalizer APO splits a pattern at ';' and blanks and needs every word in
// its "connection device {guid}" text: the endpoint's GUID (the id's last
// brace group) is one word no other endpoint has. Without one, the friendly
// name's words, split at its brackets too; empty when neither is there.
std::string devicePattern(const std::string& endpointId, const std::string& name);

// Puts the include block into config.txt (one-time backup first); false when
// Equalizer APO is missing, another stack owns it, or the write failed.
bool hookApoConfig(App& app);

enum class Write { Written, NotInstalled, OtherStack, Failed };
// The active file's new content, whole; the include block is made sure first.
Write writeActive(App& app, const std::string& content);
// The active file's content; empty optional when it cannot be read.
std::optional<std::string> readActive(App& app, bool* missing);
std::optional<std::string> readAbWet(App& app, bool* missing);
bool saveAbWet(App& app, const std::string& content);

std::string styleEqText(const std::string& style);
Write writeStyleEq(App& app, const std::string& style);
Write writeMix(App& app, const std::string& chain, const std::string& label);

bool isInstaller(App& app, const std::string& path);
std::string findInstaller(App& app);
std::string downloadInstaller(App& app);
void installApo(App& app);
void openApoPage(App& app);
// False when no selector program is on disk.
bool openDeviceSelector(App& app);
// The page's "Open device selector": hooks, then opens the selector, and says
// when there is none to open.
void showDeviceSelector(App& app);

}  // namespace apo
}  // namespace rgw
