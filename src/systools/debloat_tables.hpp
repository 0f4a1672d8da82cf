#pragma once
// The Windows 11 debloat's fixed data: the items it reads, the values it
// writes, its older one-word undo records and the consumer app patterns.
#include <cstdint>

#include "platform/registry.hpp"

namespace rgw::debloat {

inline constexpr const char* kAdvancedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
inline constexpr const char* kCopilotPolicyKey = "Software\\Policies\\Microsoft\\Windows\\WindowsCopilot";
inline constexpr const char* kAiPolicyKey = "Software\\Policies\\Microsoft\\Windows\\WindowsAI";
inline constexpr const char* kContentDeliveryKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";
inline constexpr const char* kGameDvrKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
inline constexpr const char* kGameConfigKey = "System\\GameConfigStore";
inline constexpr const char* kAdvertisingKey = "Software\\Microsoft\\Windows\\CurrentVersion\\AdvertisingInfo";
inline constexpr const char* kPrivacyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Privacy";
inline constexpr const char* kExplorerPolicyKey = "Software\\Policies\\Microsoft\\Windows\\Explorer";
inline constexpr const char* kTelemetryKey = "SOFTWARE\\Policies\\Microsoft\\Windows\\DataCollection";

// One HKCU DWORD an item reads, with the value Windows acts on when it is missing.
struct ItemRead {
    const char* key = nullptr;  // nullptr: no read
    const char* name = nullptr;
    uint32_t fallback = 0;
    bool onWhenZero = false;  // on when the value is 0 (else when it is not 0)
};

// One row of the debloat list: on when any of its reads is on.
struct Item {
    const char* id;
    const char* label;
    ItemRead reads[2];
    const char* statusOn;
    const char* statusOff;
};

inline constexpr Item kItems[] = {
    {"widgets", "Widgets", {{kAdvancedKey, "TaskbarDa", 1}}, "Taskbar widgets on", "Off"},
    {"chat", "Taskbar chat", {{kAdvancedKey, "TaskbarMn", 1}}, "Chat icon on", "Off"},
    {"copilot",
     "Copilot",
     {{kAdvancedKey, "ShowCopilotButton", 1}, {kCopilotPolicyKey, "TurnOffWindowsCopilot", 0, true}},
     "Allowed",
     "Policy off"},
    {"recall", "Recall", {{kAiPolicyKey, "DisableAIDataAnalysis", 0, true}}, "Allowed", "Disabled"},
    {"gamebar", "Game Bar capture", {{kGameDvrKey, "AppCaptureEnabled", 1}}, "Capturing", "Off"},
    {"tips",
     "Tips and silent apps",
     {{kContentDeliveryKey, "SystemPaneSuggestionsEnabled", 1}, {kContentDeliveryKey, "SilentInstalledAppsEnabled", 1}},
     "Suggestions on",
     "Off"},
    {"ads", "Advertising ID", {{kAdvertisingKey, "Enabled", 1}}, "On", "Off"},
    {"startrec", "Start recommendations", {{kAdvancedKey, "Start_IrisRecommendations", 1}}, "On", "Off"},
    {"bing",
     "Bing in search",
     {{kExplorerPolicyKey, "DisableSearchBoxSuggestions", 0, true}},
     "Web suggestions on",
     "Suggestions off"},
    {"tailored",
     "Tailored experiences",
     {{kPrivacyKey, "TailoredExperiencesWithDiagnosticDataEnabled", 1}},
     "On",
     "Off"},
};

// One DWORD the apply writes.
struct Write {
    platform::Hive hive;
    const char* key;
    const char* name;
    uint32_t data;
    // Written only when missing or above data: a lower value is stricter
    // already (AllowTelemetry 0 is less than the 1 written here).
    bool onlyLowers = false;
};

inline constexpr platform::Hive kUser = platform::Hive::CurrentUser;
inline constexpr platform::Hive kMachine = platform::Hive::LocalMachine;

// For the current user, in the order written.
inline constexpr Write kUserWrites[] = {
    {kUser, kAdvancedKey, "TaskbarDa", 0},
    {kUser, kAdvancedKey, "TaskbarMn", 0},
    {kUser, kAdvancedKey, "ShowCopilotButton", 0},
    {kUser, kAdvancedKey, "Start_IrisRecommendations", 0},
    {kUser, kCopilotPolicyKey, "TurnOffWindowsCopilot", 1},
    {kUser, kAiPolicyKey, "DisableAIDataAnalysis", 1},
    {kUser, kGameDvrKey, "AppCaptureEnabled", 0},
    {kUser, kGameConfigKey, "GameDVR_Enabled", 0},
    {kUser, kAdvertisingKey, "Enabled", 0},
    {kUser, kPrivacyKey, "TailoredExperiencesWithDiagnosticDataEnabled", 0},
    {kUser, kExplorerPolicyKey, "DisableSearchBoxSuggestions", 1},
    {kUser, kContentDeliveryKey, "SystemPaneSuggestionsEnabled", 0},
    {kUser, kContentDeliveryKey, "SilentInstalledAppsEnabled", 0},
    {kUser, kContentDeliveryKey, "SoftLandingEnabled", 0},
    {kUser, kContentDeliveryKey, "SubscribedContent-338388Enabled", 0},
    {kUser, kContentDeliveryKey, "SubscribedContent-338389Enabled", 0},
    {kUser, kContentDeliveryKey, "SubscribedContent-338393Enabled", 0},
    {kUser, kContentDeliveryKey, "SubscribedContent-353694Enabled", 0},
    {kUser, kContentDeliveryKey, "SubscribedContent-353696Enabled", 0},
    {kUser, kContentDeliveryKey, "SubscribedContent-310093Enabled", 0},
    {kUser, kContentDeliveryKey, "RotatingLockScreenOverlayEnabled", 0},
};

// Machine policies, written with Administrator rights only.
inline constexpr Write kMachineWrites[] = {
    {kMachine, "SOFTWARE\\Policies\\Microsoft\\Windows\\CloudContent", "DisableWindowsConsumerFeatures", 1},
    {kMachine, "SOFTWARE\\Policies\\Microsoft\\Windows\\CloudContent", "DisableConsumerAccountStateContent", 1},
    {kMachine, "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsCopilot", "TurnOffWindowsCopilot", 1},
    {kMachine, "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsAI", "DisableAIDataAnalysis", 1},
    {kMachine, kTelemetryKey, "AllowTelemetry", 1, true},
};

// The one-word `junk` records an older release kept (decimal text, the
// default when missing); still written, and read back when a value has no
// exact record.
struct WordRecord {
    const char* word;
    const char* key;
    const char* name;
    uint32_t fallback;
};

inline constexpr WordRecord kWordRecords[] = {
    {"widgets", kAdvancedKey, "TaskbarDa", 1},
    {"chat", kAdvancedKey, "TaskbarMn", 1},
    {"copilotbtn", kAdvancedKey, "ShowCopilotButton", 1},
    {"copilot", kCopilotPolicyKey, "TurnOffWindowsCopilot", 0},
    {"recall", kAiPolicyKey, "DisableAIDataAnalysis", 0},
    {"gamebar", kGameDvrKey, "AppCaptureEnabled", 1},
    {"gamedvr", kGameConfigKey, "GameDVR_Enabled", 1},
};

// Consumer app patterns for PowerShell's -like, passed in this order.
inline constexpr const char* kAppPatterns[] = {
    "Microsoft.BingNews",
    "Microsoft.BingWeather",
    "Microsoft.GetHelp",
    "Microsoft.Getstarted",
    "Microsoft.MicrosoftOfficeHub",
    "Microsoft.MicrosoftSolitaireCollection",
    "Microsoft.People",
    "Microsoft.WindowsFeedbackHub",
    "Microsoft.Xbox.TCUI",
    "Microsoft.XboxGameOverlay",
    "Microsoft.XboxGamingOverlay",
    "Microsoft.XboxIdentityProvider",
    "Microsoft.XboxSpeechToTextOverlay",
    "Microsoft.YourPhone",
    "Microsoft.ZuneMusic",
    "Microsoft.ZuneVideo",
    "Microsoft.WindowsMaps",
    "Microsoft.MixedReality.Portal",
    "Microsoft.549981C3F5F10",
    "Clipchamp.Clipchamp",
    "Microsoft.Todos",
    "Microsoft.PowerAutomateDesktop",
    "MicrosoftTeams",
    "MSTeams",
    "Microsoft.OutlookForWindows",
    "Microsoft.Windows.DevHome",
    "MicrosoftCorporationII.MicrosoftFamily",
    "Microsoft.SkypeApp",
    "Microsoft.Microsoft3DViewer",
    "Microsoft.Wallet",
    "microsoft.windowscommunicationsapps",
    "*CandyCrush*",
    "*SpotifyAB*",
    "*TikTok*",
    "*Disney*",
    "*Facebook*",
    "*Instagram*",
    "*PrimeVideo*",
    "*EclipseManager*",
    "*Duolingo*",
    "*PandoraMedia*",
    "*BubbleWitch*",
    "*MarchofEmpires*",
    "*king.com*",
};

inline constexpr size_t kMaxAppRows = 18;
inline constexpr uint32_t kScanLimitMs = 60'000;
inline constexpr uint32_t kApplyLimitMs = 180'000;

}  // namespace rgw::debloat
