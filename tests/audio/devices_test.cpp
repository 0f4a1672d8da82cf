#include <gtest/gtest.h>

#include "audio/audio_devices.hpp"
#include "audio/mix_desk.hpp"
#include "audio_support.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

class AudioDevices : public ::testing::Test {
protected:
    void SetUp() override {
        audioEndpoints(pc);
        pc.machine["elevated"] = true;
    }
    std::optional<RegValue> hklm(const std::string& key, const std::string& name) {
        return pc.app().pc.registry.get(Hive::LocalMachine, key, name);
    }
    TestPc pc;
};

TEST_F(AudioDevices, EnumerationListsPlaybackThenRecordingWithDefaults) {
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    std::lock_guard lock(app.audio.lock);
    ASSERT_EQ(app.audio.devices.size(), 3u);
    EXPECT_EQ(app.audio.devices[0].name, "Headset (Arctis 7)");
    EXPECT_TRUE(app.audio.devices[0].isDefault);
    EXPECT_FALSE(app.audio.devices[1].isDefault);
    EXPECT_TRUE(app.audio.devices[2].capture);
    EXPECT_EQ(app.audio.play, kHeadset);
    EXPECT_EQ(app.audio.mic, kMic);
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Audio devices: 3"}));
}

TEST_F(AudioDevices, AtMostSixteenPerKindAndUnnamedOnesAreDevice) {
    nlohmann::json many = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) many.push_back({{"id", "{0.0.0.00000000}.{p" + std::to_string(i) + "}"}});
    pc.machine["audio"]["playback"] = many;
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    std::lock_guard lock(app.audio.lock);
    ASSERT_EQ(app.audio.devices.size(), 17u);
    EXPECT_EQ(app.audio.devices[15].id, "{0.0.0.00000000}.{p15}");
    EXPECT_EQ(app.audio.devices[15].name, "Device");
    EXPECT_TRUE(app.audio.devices[16].capture);
}

TEST_F(AudioDevices, AFailedEnumeratorIsReported) {
    pc.machine["audio"]["enumerator"] = false;
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    EXPECT_EQ(lastNotice(pc), (Raised{"Notice", "Audio enumerator failed."}));
}

TEST_F(AudioDevices, TheEndpointKeyIsTheIdsLastBraceGroup) {
    EXPECT_EQ(audio::endpointKey(kHeadset), kRenderKey);
    EXPECT_EQ(audio::endpointKey("plain"),
              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\plain");
}

TEST_F(AudioDevices, SetAudioWithOnlyAMicChangesOnlyTheCommunicationsDefault) {
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    audio::setDefaultDevices(app, "", kMic);
    const auto set = pc.journal("audioDefault");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]["id"], kMic);
    EXPECT_EQ(set[0]["role"], "communications");
    // The answer is what was set, not the device count of the list read after it.
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Chat / Discord mic set."}));
}

TEST_F(AudioDevices, SetAudioSetsConsoleAndMultimediaForPlayback) {
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    audio::setDefaultDevices(app, kSpeakers, "");
    const auto set = pc.journal("audioDefault");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0]["role"], "console");
    EXPECT_EQ(set[1]["role"], "multimedia");
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Game playback device set."}));
    std::lock_guard lock(app.audio.lock);
    EXPECT_EQ(app.audio.play, kSpeakers);  // the enumeration after it finds the new default
}

TEST_F(AudioDevices, SetAudioRefusesIdsThatAreNotInTheList) {
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    const std::pair<std::string, std::string> cases[] = {
        {"{0.0.0.00000000}.{x}\\..\\..\\Run", ""},  // not listed
        {kMic, ""},                                 // a microphone as playback
        {"", kHeadset},                             // a playback endpoint as microphone
    };
    for (const auto& [play, mic] : cases) {
        audio::setDefaultDevices(app, play, mic);
        EXPECT_EQ(lastNotice(pc),
                  (Raised{"Issue", "That audio device is not in the current list. Read devices and pick again."}));
    }
    EXPECT_TRUE(pc.journal("audioDefault").empty());
}

TEST_F(AudioDevices, AFailingPolicyObjectIsReportedNotCalledDone) {
    pc.machine["audio"]["policy"] = false;
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    audio::setDefaultDevices(app, kSpeakers, "");
    for (const auto& r : raised(pc)) EXPECT_NE(r.text, "Game playback device set.");
    EXPECT_EQ(lastNotice(pc).kind, "Issue");
}

TEST_F(AudioDevices, LoudnessOnWritesTheFourValuesAndOffDeletesTheTexts) {
    App& app = pc.app();
    const std::string fx = kRenderKey + "\\FxProperties";
    ASSERT_TRUE(audio::setLoudness(app, true));
    EXPECT_EQ(hklm(fx, audio::kLoudnessStream), RegValue::str(audio::kLoudnessFxClsid));
    EXPECT_EQ(hklm(fx, audio::kLoudnessMode), RegValue::str(audio::kLoudnessFxClsid));
    EXPECT_EQ(hklm(fx, audio::kLoudnessEnable), RegValue::dword(1));
    EXPECT_EQ(hklm(fx, audio::kLoudnessRelease)->bytes, (std::vector<uint8_t>{0x0B, 0, 0, 0}));
    ASSERT_TRUE(audio::setLoudness(app, false));
    EXPECT_EQ(hklm(fx, audio::kLoudnessStream), std::nullopt);
    EXPECT_EQ(hklm(fx, audio::kLoudnessMode), std::nullopt);
    EXPECT_EQ(hklm(fx, audio::kLoudnessEnable), RegValue::dword(0));
    audio::readAudioState(app);
    std::lock_guard lock(app.audio.lock);
    EXPECT_FALSE(app.audio.loudness);
}

TEST_F(AudioDevices, EffectsOffGiveBackWhatTheDriverHad) {
    const std::string fx = kRenderKey + "\\FxProperties", props = kRenderKey + "\\Properties";
    pc.reg("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\" + fx +
                                     "]\n\"{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},1\"=\"{DRIVER-STREAM}\"\n"
                                     "\"{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},2\"=\"{DRIVER-MODE}\"\n\n"
                                     "[HKEY_LOCAL_MACHINE\\" +
                                     props + "]\n\"{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},0\"=\"{DOLBY}\"\n");
    App& app = pc.app();
    ASSERT_TRUE(audio::setLoudness(app, true));
    ASSERT_TRUE(audio::setSpatial(app, true));
    EXPECT_EQ(hklm(props, audio::kSpatialFormat), RegValue::str(audio::kSonicClsid));
    // A second "on" keeps the first record: the driver's values, not ours.
    ASSERT_TRUE(audio::setLoudness(app, true));
    pc.restart();  // the record outlives the run
    App& again = pc.app();
    ASSERT_TRUE(audio::setLoudness(again, false));
    ASSERT_TRUE(audio::setSpatial(again, false));
    EXPECT_EQ(hklm(fx, audio::kLoudnessStream), RegValue::str("{DRIVER-STREAM}"));
    EXPECT_EQ(hklm(fx, audio::kLoudnessMode), RegValue::str("{DRIVER-MODE}"));
    EXPECT_EQ(hklm(fx, audio::kLoudnessEnable), RegValue::dword(0));
    EXPECT_EQ(hklm(fx, audio::kLoudnessRelease), std::nullopt);
    EXPECT_EQ(hklm(props, audio::kSpatialFormat), RegValue::str("{DOLBY}"));
    EXPECT_EQ(hklm(props, audio::kSpatialEnable), RegValue::dword(0));
}

TEST_F(AudioDevices, ARecordPlantedInTheDataFolderIsNeverWrittenIntoTheEndpoint) {
    // The data folder is open to every program of the user; "off" runs elevated.
    const std::string fx = kRenderKey + "\\FxProperties", props = kRenderKey + "\\Properties";
    struct Case {
        const char* effect;
        std::string key;
        std::vector<const char*> names;
    };
    const Case cases[] = {{"loudness", fx, {audio::kLoudnessStream, audio::kLoudnessMode}},
                          {"sonic", props, {audio::kSpatialFormat}}};
    const std::string planted = plantedEffectRecords(pc);
    driverEffects(pc);
    App& app = pc.app();
    for (const auto& c : cases) {
        // The effect still gives back what the driver had
        mix::setAudioFx(app, c.effect, "1");
        mix::setAudioFx(app, c.effect, "0");
        for (const char* name : c.names) EXPECT_EQ(hklm(c.key, name), RegValue::str("{DRIVER}")) << name;
        // and, with nothing of its own left to give back, leaves the driver's values alone.
        mix::setAudioFx(app, c.effect, "0");
        for (const char* name : c.names) EXPECT_EQ(hklm(c.key, name), RegValue::str("{DRIVER}")) << name;
    }
    EXPECT_EQ(pc.read(kDataDir + "\\audio_effects.json"), planted);
}

TEST_F(AudioDevices, EndpointEffectsNeedAdmin) {
    pc.machine["elevated"] = false;
    App& app = pc.app();
    EXPECT_FALSE(audio::setLoudness(app, true));
    EXPECT_EQ(lastNotice(pc), (Raised{"Notice", "Loudness EQ needs Admin (HKLM audio device)."}));
    EXPECT_FALSE(audio::setSpatial(app, true));
    EXPECT_EQ(lastNotice(pc), (Raised{"Notice", "Spatial audio needs Admin."}));
    EXPECT_FALSE(hklm(kRenderKey + "\\FxProperties", audio::kLoudnessEnable));
}

TEST_F(AudioDevices, DuckingIsWindowsOwnValueWrittenOnlyWhenItChanges) {
    // UserDuckingPreference: 0 mute others, 1 lower by 80%, 2 lower by 50%, 3 do nothing.
    struct Case {
        int asked;
        std::optional<uint32_t> stored;  // after it
        int published;
    };
    const Case cases[] = {
        {audio::kDuckKeep, std::nullopt, 1},  // missing is Windows' 80%
        {1, std::nullopt, 1},                 // already so: not written
        {0, 0, 0},
        {2, 2, 2},
        {3, 3, 3},
        {7, 3, 3},
        {audio::kDuckKeep, 3, 3},
        {1, 1, 1},
    };
    App& app = pc.app();
    for (const auto& c : cases) {
        EXPECT_TRUE(audio::setDucking(app, c.asked));
        const auto v = app.pc.registry.get(Hive::CurrentUser, audio::kDuckingKey, audio::kDuckingValue);
        EXPECT_EQ(v ? std::optional<uint32_t>(static_cast<uint32_t>(v->number)) : std::nullopt, c.stored) << c.asked;
        audio::readAudioState(app);
        std::lock_guard lock(app.audio.lock);
        EXPECT_EQ(app.audio.duck, c.published) << c.asked;
    }
}

TEST_F(AudioDevices, TheDuckingSwitchGivesTheUsersOwnValueBack) {
    struct Case {
        std::optional<uint32_t> own;  // what the user had set in the Sound control panel
        std::vector<bool> flips;      // the switch, in order
        std::optional<uint32_t> after;
    };
    const Case cases[] = {
        {0, {false}, 3},
        {0, {false, true}, 0},
        {2, {false, true}, 2},
        {std::nullopt, {false, true}, std::nullopt},
        {0, {true}, 0},  // already on: nothing written
        {3, {true}, 1},
        {3, {true, false}, 3},
        {1, {false, true, false, true}, 1},
    };
    for (const auto& c : cases) {
        TestPc p;
        audioEndpoints(p);
        if (c.own)
            p.reg("HKEY_CURRENT_USER",
                  "[HKEY_CURRENT_USER\\Software\\Microsoft\\Multimedia\\Audio]\n"
                  "\"UserDuckingPreference\"=dword:0000000" +
                      std::to_string(*c.own) + "\n");
        App& app = p.app();
        for (bool on : c.flips) mix::setAudioFx(app, "duck", on ? "1" : "0");
        const auto v = app.pc.registry.get(Hive::CurrentUser, audio::kDuckingKey, audio::kDuckingValue);
        EXPECT_EQ(v ? std::optional<uint32_t>(static_cast<uint32_t>(v->number)) : std::nullopt, c.after)
            << (c.own ? static_cast<int>(*c.own) : -1) << " after " << c.flips.size();
    }
}

TEST_F(AudioDevices, RawModeGoesThroughTheDefaultEndpointsPropertyStore) {
    App& app = pc.app();
    ASSERT_TRUE(audio::setRawMode(app, true));
    EXPECT_EQ(hklm(kRenderKey + "\\FxProperties", platform::kDisableSysFxKey), RegValue::dword(1));
    audio::readAudioState(app);
    {
        std::lock_guard lock(app.audio.lock);
        EXPECT_TRUE(app.audio.raw);
    }
    ASSERT_TRUE(audio::setRawMode(app, false));
    audio::readAudioState(app);
    std::lock_guard lock(app.audio.lock);
    EXPECT_FALSE(app.audio.raw);
}

TEST_F(AudioDevices, ReassertingHidesAndShowsTheSelectedEndpoint) {
    App& app = pc.app();
    audio::enumerateAudioDevices(app);
    audio::reassertPlaybackDevice(app);
    const auto v = pc.journal("audioVisibility");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]["visible"], false);
    EXPECT_EQ(v[1]["visible"], true);
    EXPECT_EQ(v[1]["id"], kHeadset);
}

}  // namespace
}  // namespace rgw::test
