#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/apo.hpp"
#include "audio/mix_desk.hpp"
#include "audio_support.hpp"
#include "common/text.hpp"
#include "games/tunes.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

constexpr const char* kStepsChain =
    "Preamp: -9.50 dB\n"
    "Filter: ON HPQ Fc 80.00 Hz Q 0.707\n"
    "Filter: ON LSC Fc 210 Hz Gain -5.95 dB Q 0.70\n"
    "Filter: ON PK Fc 280 Hz Gain -3.27 dB Q 1.05\n"
    "Filter: ON PK Fc 900 Hz Gain -1.00 dB Q 0.85\n"
    "Filter: ON PK Fc 2500 Hz Gain 6.56 dB Q 1.35\n"
    "Filter: ON PK Fc 4000 Hz Gain 4.07 dB Q 1.35\n"
    "Filter: ON PK Fc 7800 Hz Gain -1.40 dB Q 2.6\n"
    "Filter: ON HSC Fc 11000 Hz Gain -2.00 dB Q 0.70\n"
    "Copy: L=1.12*L+-0.12*R R=1.12*R+-0.12*L\n";

constexpr const char* kStepsMix = "RGWEQ2|cod|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|2|0";

std::string lineStarting(const std::string& chain, const std::string& start) {
    std::istringstream in(chain);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) return l;
    return {};
}

TEST(AudioMixChain, TheStepsStyleGivesTheExactChain) {
    const auto m = mix::parseMixText(kStepsMix);
    ASSERT_TRUE(m);
    EXPECT_EQ(mix::buildFilterChain(*m, ""), kStepsChain);
    EXPECT_EQ(mix::buildFilterChain(*m, "Headset\n(Arctis)").substr(0, 26), "Device: Headset (Arctis)\nP");
}

TEST(AudioMixChain, WidthClampsAndPreamp) {
    struct Case {
        const char* text;
        const char* start;
        const char* line;
    };
    const Case cases[] = {
        {"RGWEQ2|cod|x|80|7|-1|8|1.35|2|-2|1|-7", "Copy", ""},
        {"RGWEQ2|cod|x|80|7|-1|8|1.35|2|-2|-1|-7", "Copy", ""},
        {"RGWEQ2|cod|x|80|7|-1|8|1.35|2|-2|-20|-7", "Copy", "Copy: L=0.80*L+0.20*R R=0.80*R+0.20*L"},
        {"RGWEQ2|cod|x|200", "Filter: ON HPQ", "Filter: ON HPQ Fc 180.00 Hz Q 0.707"},
        {"RGWEQ2|cod|x|80|7|-1|8|1.35|2|-2|0|-20|0|0", "Preamp", "Preamp: -14.00 dB"},
        {"RGWEQ2|cod|x|80|7|-1|8|1.35|2|-2|0|5|0|0", "Preamp", "Preamp: 0.00 dB"},
        {"RGWEQ2|cod|x|80|0|0|0|1|0|0|0|-7|0|1", "Preamp", "Preamp: -1.50 dB"},
        {"RGWEQ2|cod|x|80|4|0|5|9|2", "Filter: ON PK Fc 2500", "Filter: ON PK Fc 2500 Hz Gain 4.10 dB Q 3.00"},
        {"RGWEQ2|cod|x|80|4|0|5|1.2|2|-1|0|-6|1", "GraphicEQ",
         "GraphicEQ: 25 0; 100 -0.5; 250 -1; 1000 0.5; 2500 1.2; 4000 1.6; 8000 0.4; 16000 -1"},
        {"RGWEQ2|cod|x|80|4|0|5|1.2|2|-1|0|-6|3", "GraphicEQ", ""},
        // Not numbers: the field and all after it keep their defaults.
        {"RGWEQ2|cod|x|nan|4", "Filter: ON HPQ", "Filter: ON HPQ Fc 80.00 Hz Q 0.707"},
        {"RGWEQ2|cod|x|80|4|inf", "Filter: ON PK Fc 900", "Filter: ON PK Fc 900 Hz Gain 0.00 dB Q 0.85"},
        {"RGWEQ2|cod|x|80|4|0|5|1.2|2|-infinity", "Filter: ON HSC", "Filter: ON HSC Fc 11000 Hz Gain -1.00 dB Q 0.70"},
        {"RGWEQ2|cod|x|0x50", "Filter: ON HPQ", "Filter: ON HPQ Fc 80.00 Hz Q 0.707"},
    };
    for (const auto& c : cases) {
        const auto m = mix::parseMixText(c.text);
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(lineStarting(mix::buildFilterChain(*m, ""), c.start), c.line) << c.text;
    }
}

TEST(AudioMixChain, TheShortForm) {
    const auto m = mix::parseMixText("val|night|6|9|-3|-5.5|1|0|0|1");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->game, "val");
    EXPECT_EQ(m->boom, 6);
    EXPECT_EQ(m->steps, 9);
    EXPECT_FLOAT_EQ(m->harsh, 1.2f);
    EXPECT_FLOAT_EQ(m->air, -3);
    EXPECT_EQ(m->pre, -5.5);
    EXPECT_EQ(m->autoPre, 0);
    EXPECT_EQ(m->duck, 1);
    EXPECT_FLOAT_EQ(mix::parseMixText("val|night|6|9|2|-5")->harsh, 1.0f);
    // Five fields or fewer: not a mix.
    EXPECT_FALSE(mix::parseMixText("val|night|6|9|2"));
    EXPECT_FALSE(mix::parseMixText("val|night|6|9|2|nan"));
    EXPECT_FALSE(mix::parseMixText(""));
}

class AudioMix : public ::testing::Test {
protected:
    void SetUp() override {
        audioEndpoints(pc);
        apoInstalled(pc);
        pc.machine["elevated"] = true;
    }
    std::string active() { return pc.read(kActive); }
    TestPc pc;
};

TEST_F(AudioMix, ApplyMixWritesTheChainAndTheEffects) {
    App& app = pc.app();
    mix::applyMix(app, kStepsMix);
    EXPECT_EQ(active(),
              std::string("# Rigwarden Mix Desk \u2014 original. No virtual cable. No fake 7.1 device.\n# cod:mix\n") +
                  kStepsChain);
    EXPECT_NE(pc.read(kConfig).find(apo::kIncludeBlock), std::string::npos);
    EXPECT_EQ(pc.app().pc.registry.get(Hive::LocalMachine, kRenderKey + "\\FxProperties",
                                       "{fc52a749-4be9-4710-8595-2ab7e5ac89bf},4"),
              RegValue::dword(1));
    std::lock_guard lock(app.audio.lock);
    EXPECT_EQ(app.audio.preset, "cod:mix");
    EXPECT_EQ(app.audio.style, "steps");
    EXPECT_TRUE(app.audio.loudness);
    EXPECT_EQ(lastNotice(pc),
              (Raised{"Done", "Audio preset: Mix desk. Switch default device once if you don't hear it yet."}));
}

TEST_F(AudioMix, RollbackPutsTheEndpointEffectsBack) {
    App& app = pc.app();
    const std::string key = kRenderKey + "\\FxProperties", name = "{fc52a749-4be9-4710-8595-2ab7e5ac89bf},4";
    const auto before = app.pc.registry.get(Hive::LocalMachine, key, name);
    mix::applyMix(app, kStepsMix);
    ASSERT_NE(app.pc.registry.get(Hive::LocalMachine, key, name), before);
    tunes::rollbackTune(app);
    EXPECT_EQ(app.pc.registry.get(Hive::LocalMachine, key, name), before);
}

TEST_F(AudioMix, ALockedMixNamesTheHeadset) {
    App& app = pc.app();
    mix::applyMix(app, "RGWEQ2|cod|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|2|1");
    EXPECT_NE(active().find("\nDevice: Headset (Arctis 7)\nPreamp"), std::string::npos);
}

TEST_F(AudioMix, PresetCases) {
    struct Case {
        const char* game;
        const char* style;
        const char* eqLine;  // second line of the active file
        bool raw;
        const char* label;
    };
    const Case cases[] = {
        {"cs2", "steps", "# RGW EQ off", true, "cs2:steps"}, {"stream", "", "Preamp: -1.5 dB", false, "all:stream"},
        {"reset", "", "# RGW EQ off", false, "off"},         {"cod", "", "Preamp: -6.0 dB", false, "cod:steps"},
        {"BF", "", "Preamp: -3.5 dB", false, "bf:balanced"}, {"val", "night", "Preamp: -4.5 dB", false, "val:night"},
    };
    App& app = pc.app();
    for (const auto& c : cases) {
        mix::applyPreset(app, c.game, c.style);
        EXPECT_EQ(lineStarting(active(), c.eqLine), c.eqLine) << c.game;
        {
            std::lock_guard lock(app.audio.lock);
            EXPECT_EQ(app.audio.raw, c.raw) << c.game;
            EXPECT_EQ(app.audio.preset, c.label) << c.game;
        }
    }
}

TEST_F(AudioMix, AbGivesBackExactlyWhatWasPlaying) {
    App& app = pc.app();
    mix::applyMix(app, kStepsMix);
    mix::applyPreset(app, "val", "night");  // a style written after the mix
    const std::string playing = active();
    mix::toggleAb(app);
    EXPECT_EQ(active(), mix::kAbDry);
    EXPECT_EQ(lastNotice(pc).text, "A/B: DRY \u2014 mix bypassed. Hit A/B again to hear the mix.");
    pc.restart();  // the wet side outlives the run
    App& again = pc.app();
    mix::toggleAb(again);
    EXPECT_EQ(active(), playing);
    EXPECT_EQ(lastNotice(pc).text, "A/B: WET \u2014 mix back on.");
    // Twice more: dry, then wet again.
    mix::toggleAb(again);
    mix::toggleAb(again);
    EXPECT_EQ(active(), playing);
}

TEST_F(AudioMix, AbWithoutASavedSideWritesTheLastChain) {
    App& app = pc.app();
    pc.file(kActive, mix::kAbDry);
    mix::toggleAb(app);
    EXPECT_EQ(active(), "# RGW A/B \u2014 wet\n# empty\n");
}

TEST_F(AudioMix, AbNeedsEqualizerApo) {
    TestPc bare;
    App& app = bare.app();
    mix::toggleAb(app);
    EXPECT_EQ(lastNotice(bare), (Raised{"Notice", "A/B needs Equalizer APO with no other stack."}));
}

TEST_F(AudioMix, SingleEffectToggles) {
    App& app = pc.app();
    mix::setAudioFx(app, "loudness", "1");
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Audio loudness on"}));
    mix::setAudioFx(app, "duck", "0");
    EXPECT_EQ(app.pc.registry.get(Hive::CurrentUser, "Software\\Microsoft\\Multimedia\\Audio", "UserDuckingPreference"),
              RegValue::dword(3));
    mix::setAudioFx(app, "raw", "on");
    std::lock_guard lock(app.audio.lock);
    EXPECT_TRUE(app.audio.raw);
    EXPECT_FALSE(app.audio.loudness);
    EXPECT_EQ(app.audio.preset, "custom");
}

TEST_F(AudioMix, AStylePresetKeepsTheUsersCallDucking) {
    App& app = pc.app();
    const auto ducking = [&] {
        return app.pc.registry.get(Hive::CurrentUser, "Software\\Microsoft\\Multimedia\\Audio",
                                   "UserDuckingPreference");
    };
    for (const char* asked : {"1", "0"}) {
        mix::setAudioFx(app, "duck", asked);
        const auto before = ducking();
        mix::applyPreset(app, "cod", "night");
        EXPECT_EQ(ducking(), before) << asked;
    }
}

TEST_F(AudioMix, StatusLine) {
    pc.file("C:\\Program Files\\EqualizerAPO\\config\\HeSuVi\\hesuvi.txt", "x");
    App& app = pc.app();
    mix::audioStatus(app);
    EXPECT_EQ(lastNotice(pc).text,
              "Audio \u2014 playback ok \u00b7 loudness off \u00b7 Equalizer APO found \u00b7 another APO stack "
              "present, RGW will not overwrite it");
}

// ---- the test ping

TEST(AudioPingSamples, TheClickAndThudSampleCounts) {
    const auto steps = mix::pingSamples("steps");
    ASSERT_EQ(steps.size(), 3360u + 6000u);
    EXPECT_EQ(steps[0], 0);  // the rise starts at silence
    EXPECT_EQ(mix::pingSamples("").size(), steps.size());
    for (size_t i = 3360; i < steps.size(); ++i) ASSERT_EQ(steps[i], 0);
    EXPECT_EQ(mix::pingSamples("boom").size(), 8000u + 6000u);
    EXPECT_EQ(mix::pingSamples("full").size(), 8000u + 6000u + 4320u + 6000u);
}

TEST(AudioPingSamples, TheWavsMatchTheGoldenFile) {
    std::ifstream in(std::filesystem::path(RGW_TEST_DIR) / "audio" / "ping_golden.txt");
    ASSERT_TRUE(in);
    int seen = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string kind, head, later;
        size_t bytes = 0;
        f >> kind >> bytes >> head >> later;
        const std::string wav = mix::pingWav(mix::pingSamples(kind));
        auto hex = [&](size_t from, size_t n) {
            std::string out;
            for (size_t i = from; i < from + n && i < wav.size(); ++i)
                out += format("%02x", static_cast<unsigned char>(wav[i]));
            return out;
        };
        EXPECT_EQ(wav.size(), bytes) << kind;
        EXPECT_EQ(hex(0, 92), head) << kind;
        EXPECT_EQ(hex(44 + 800, 16), later) << kind;
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

TEST_F(AudioMix, ThePingIsWrittenAndPlayedFromTheDataFolder) {
    App& app = pc.app();
    mix::playPing(app, "");
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Ping: steps \u2014 listen through the mix."}));
    const auto sound = pc.journal("sound");
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0]["path"], kDataDir + "\\rgw-ping.wav");
    EXPECT_EQ(sound[0]["bytes"], 18764);
}

TEST_F(AudioMix, APingThatCannotBeWrittenOrPlayedIsAnIssue) {
    pc.machine["faults"] = {{{"op", "write"}, {"path", "*rgw-ping.wav*"}, {"error", "diskFull"}}};
    App& app = pc.app();
    mix::playPing(app, "boom");
    EXPECT_EQ(lastNotice(pc).kind, "Issue");
    EXPECT_TRUE(pc.journal("sound").empty());

    TestPc mute;
    mute.machine["audio"]["sound"] = false;
    mix::playPing(mute.app(), "full");
    EXPECT_EQ(lastNotice(mute), (Raised{"Issue", "Windows could not play the ping."}));
}

}  // namespace
}  // namespace rgw::test
