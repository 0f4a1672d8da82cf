#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "audio/apo.hpp"
#include "audio/audio_devices.hpp"
#include "audio/mix_desk.hpp"
#include "audio_support.hpp"
#include "common/text.hpp"
#include "games/tunes.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

// The auto preamp is the chain's own peak plus 1.5 dB: about +7.9 dB where the
// 2500 and 4000 Hz peaks overlap, and +1.9 dB of the width matrix (1.12 + 0.12).
constexpr const char* kStepsChain =
    "Preamp: -11.23 dB\n"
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

// ---- the auto preamp against a reference computation from the chain's text

// |H(e^jw)| of one RBJ-cookbook biquad, from the squared magnitudes of its
// numerator and denominator polynomials.
double referenceBiquadGain(const std::string& type, double fc, double gainDb, double q, double w) {
    const double pi = std::acos(-1.0);
    const double w0 = 2 * pi * fc / 48000, cw = std::cos(w0), sw = std::sin(w0), alpha = sw / (2 * q);
    const double A = std::pow(10.0, gainDb / 40), r = 2 * std::sqrt(A) * alpha;
    double b[3], a[3];
    if (type == "HPQ") {
        b[0] = (1 + cw) / 2, b[1] = -(1 + cw), b[2] = (1 + cw) / 2, a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
    } else if (type == "PK") {
        b[0] = 1 + alpha * A, b[1] = -2 * cw, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * cw, a[2] = 1 - alpha / A;
    } else if (type == "LSC") {
        b[0] = A * ((A + 1) - (A - 1) * cw + r), b[1] = 2 * A * ((A - 1) - (A + 1) * cw);
        b[2] = A * ((A + 1) - (A - 1) * cw - r), a[0] = (A + 1) + (A - 1) * cw + r;
        a[1] = -2 * ((A - 1) + (A + 1) * cw), a[2] = (A + 1) + (A - 1) * cw - r;
    } else {  // HSC
        b[0] = A * ((A + 1) + (A - 1) * cw + r), b[1] = -2 * A * ((A - 1) + (A + 1) * cw);
        b[2] = A * ((A + 1) + (A - 1) * cw - r), a[0] = (A + 1) - (A - 1) * cw + r;
        a[1] = 2 * ((A - 1) - (A + 1) * cw), a[2] = (A + 1) - (A - 1) * cw - r;
    }
    auto power = [&](const double* c) {
        return c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + 2 * (c[0] * c[1] + c[1] * c[2]) * std::cos(w) +
               2 * c[0] * c[2] * std::cos(2 * w);
    };
    return std::sqrt(power(b) / power(a));
}

struct ReferenceChain {
    double preamp = 0, peakDb = 0;  // the written preamp, and the chain's own peak without it
};

// Reads the chain as Equalizer APO would and finds its peak on a fine grid.
ReferenceChain referencePeak(const std::string& chain) {
    ReferenceChain out;
    struct F {
        std::string type;
        double fc, gain, q;
    };
    std::vector<F> filters;
    std::vector<std::pair<double, double>> graphic;
    double matrix = 1;
    std::istringstream in(chain);
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::string head;
        words >> head;
        if (head == "Preamp:") {
            words >> out.preamp;
        } else if (head == "Filter:") {
            F f{};
            std::string on, fcWord, hz, next;
            words >> on >> f.type >> fcWord >> f.fc >> hz >> next;
            if (next == "Gain") words >> f.gain >> hz >> next;
            words >> f.q;
            filters.push_back(f);
        } else if (head == "GraphicEQ:") {
            for (const auto& band : split(l.substr(10), ';')) {
                std::istringstream b(band);
                double hz = 0, db = 0;
                b >> hz >> db;
                graphic.push_back({hz, db});
            }
        } else if (head == "Copy:") {
            // "L=k*L+t*R ...": each output is at most |k| + |t| of full scale.
            const double k = std::stod(l.substr(l.find("L=") + 2));
            const double t = std::stod(l.substr(l.find("*L+") + 3));
            matrix = std::fabs(k) + std::fabs(t);
        }
    }
    const double pi = std::acos(-1.0);
    double peak = -1e9;
    constexpr int kPoints = 4000;
    for (int i = 0; i < kPoints; ++i) {
        const double hz = std::exp(std::log(20.0) + (std::log(20000.0) - std::log(20.0)) * i / (kPoints - 1));
        double db = 0;
        for (const auto& f : filters)
            db += 20 * std::log10(referenceBiquadGain(f.type, f.fc, f.gain, f.q, 2 * pi * hz / 48000));
        if (!graphic.empty()) {
            double g = graphic.front().second;
            if (hz >= graphic.back().first) g = graphic.back().second;
            for (size_t k = 1; k < graphic.size(); ++k)
                if (hz > graphic[k - 1].first && hz <= graphic[k].first) {
                    const double t = (std::log10(hz) - std::log10(graphic[k - 1].first)) /
                                     (std::log10(graphic[k].first) - std::log10(graphic[k - 1].first));
                    g = graphic[k - 1].second + t * (graphic[k].second - graphic[k - 1].second);
                }
            db += g;
        }
        peak = std::max(peak, db);
    }
    out.peakDb = peak + 20 * std::log10(matrix);
    return out;
}

TEST(AudioMixPreamp, TheAutoPreampLeavesOnePointFiveDbBelowTheChainsCombinedPeak) {
    std::vector<mix::MixSettings> cases;
    auto mixOf = [](float hpf, int boom, float body, int steps, float q, float harsh, float air, float width,
                    int target) {
        mix::MixSettings m;
        m.hpf = hpf, m.boom = boom, m.body = body, m.steps = steps, m.q = q, m.harsh = harsh, m.air = air;
        m.width = width, m.target = target, m.autoPre = 1;
        return m;
    };
    // Overlapping peaks, the presence target and the widest width the page allows.
    cases.push_back(mixOf(80, 0, 4, 10, 0.7f, 0, 4, 0, 1));
    cases.push_back(mixOf(80, 0, 4, 10, 0.7f, 0, 4, 40, 1));
    cases.push_back(mixOf(20, 0, 4, 6, 0.7f, 0, 4, -40, 1));
    cases.push_back(mixOf(160, 10, -4, 0, 2.4f, 8, -6, 0, 2));
    cases.push_back(mixOf(20, 0, 0, 0, 0.7f, 0, 0, 0, 0));
    cases.push_back(mixOf(80, 7, -1, 8, 1.35f, 2, -2, 12, 0));
    // Across the page's slider ranges, on their steps.
    std::mt19937 rng(29);
    auto pick = [&](double lo, double hi, double step) {
        const int n = static_cast<int>(std::lround((hi - lo) / step));
        return static_cast<float>(lo + step * std::uniform_int_distribution<int>(0, n)(rng));
    };
    for (int i = 0; i < 60; ++i)
        cases.push_back(mixOf(pick(20, 160, 1), static_cast<int>(pick(0, 10, 1)), pick(-4, 4, 0.5),
                              static_cast<int>(pick(0, 10, 1)), pick(0.7, 2.4, 0.05), pick(0, 8, 1), pick(-6, 4, 0.5),
                              pick(-40, 40, 1), static_cast<int>(pick(0, 2, 1))));
    for (const auto& m : cases) {
        const std::string chain = mix::buildFilterChain(m, "");
        const ReferenceChain ref = referencePeak(chain);
        const double want = std::clamp(std::min(0.0, -(ref.peakDb + 1.5)), -14.0, 0.0);
        EXPECT_NEAR(ref.preamp, want, 0.02) << chain;
        // What reaches the device: never above -1.5 dB unless the -14 dB floor holds it back.
        if (want > -14) {
            EXPECT_LE(ref.peakDb + ref.preamp, -1.48) << chain;
        }
    }
    // A manual headroom still wins.
    mix::MixSettings manual = cases[1];
    manual.autoPre = 0, manual.pre = -3.5;
    EXPECT_EQ(lineStarting(mix::buildFilterChain(manual, ""), "Preamp"), "Preamp: -3.50 dB");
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

TEST_F(AudioMix, TheDriversEffectValuesComeBackWhateverTheOrder) {
    const std::string fx = kRenderKey + "\\FxProperties", props = kRenderKey + "\\Properties";
    struct Case {
        const char* what;
        std::function<void(App&)> steps;
    };
    const Case cases[] = {
        {"Windows Sonic off, never on", [](App& a) { mix::setAudioFx(a, "sonic", "0"); }},
        {"loudness off, never on", [](App& a) { mix::setAudioFx(a, "loudness", "0"); }},
        {"the Cast preset", [](App& a) { mix::applyPreset(a, "cod", "stream"); }},
        {"stream, steps, Rollback, loudness off",
         [](App& a) {
             mix::applyPreset(a, "cod", "stream");
             mix::applyPreset(a, "cod", "steps");
             tunes::rollbackTune(a);
             mix::setAudioFx(a, "loudness", "0");
         }},
        {"steps, then off twice",
         [](App& a) {
             mix::applyPreset(a, "bf", "steps");
             mix::applyPreset(a, "reset", "");
             mix::applyPreset(a, "reset", "");
         }},
        {"CS2 raw, then loudness on and off",
         [](App& a) {
             mix::applyPreset(a, "cs2", "");
             mix::setAudioFx(a, "loudness", "1");
             mix::setAudioFx(a, "loudness", "0");
             mix::setAudioFx(a, "sonic", "1");
             mix::setAudioFx(a, "sonic", "0");
         }},
    };
    for (const auto& c : cases) {
        TestPc p;
        audioEndpoints(p);
        apoInstalled(p);
        p.machine["elevated"] = true;
        driverEffects(p);
        App& app = p.app();
        c.steps(app);
        auto& reg = app.pc.registry;
        EXPECT_EQ(reg.get(Hive::LocalMachine, fx, "{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},1"),
                  RegValue::str("{DRIVER}"))
            << c.what;
        EXPECT_EQ(reg.get(Hive::LocalMachine, fx, "{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},2"),
                  RegValue::str("{DRIVER}"))
            << c.what;
        EXPECT_EQ(reg.get(Hive::LocalMachine, props, "{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},0"),
                  RegValue::str("{DRIVER}"))
            << c.what;
    }
}

TEST_F(AudioMix, RollbackAfterTheCs2PresetGivesRawModeBack) {
    const std::string fx = kRenderKey + "\\FxProperties", raw = "{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5";
    const std::optional<RegValue> before[] = {std::nullopt, RegValue::dword(0)};
    for (const auto& was : before) {
        TestPc p;
        audioEndpoints(p);
        apoInstalled(p);
        p.machine["elevated"] = true;
        if (was) p.reg("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\" + fx + "]\n\"" + raw + "\"=dword:00000000\n");
        App& app = p.app();
        ASSERT_EQ(app.pc.registry.get(Hive::LocalMachine, fx, raw), was);
        mix::applyPreset(app, "cs2", "steps");
        ASSERT_EQ(app.pc.registry.get(Hive::LocalMachine, fx, raw), RegValue::dword(1));
        tunes::rollbackTune(app);
        EXPECT_EQ(app.pc.registry.get(Hive::LocalMachine, fx, raw), was);
        audio::readAudioState(app);
        std::lock_guard lock(app.audio.lock);
        EXPECT_FALSE(app.audio.raw);
    }
}

TEST_F(AudioMix, ApplyLeavesTheUsersDuckingValueAsItIs) {
    // "Mute all other sounds" and "Reduce by 50%" stay what they are through an
    // Apply that sends the value the page shows.
    for (uint32_t own : {0u, 2u}) {
        TestPc p;
        audioEndpoints(p);
        apoInstalled(p);
        p.machine["elevated"] = true;
        p.reg("HKEY_CURRENT_USER",
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Multimedia\\Audio]\n"
              "\"UserDuckingPreference\"=dword:0000000" +
                  std::to_string(own) + "\n");
        App& app = p.app();
        mix::audioStatus(app);
        int shown = 0;
        {
            std::lock_guard lock(app.audio.lock);
            shown = app.audio.duck;
        }
        EXPECT_EQ(shown, static_cast<int>(own));
        mix::applyMix(app, "RGWEQ2|cod|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|" + std::to_string(shown) + "|0");
        mix::applyPreset(app, "val", "night");
        EXPECT_EQ(
            app.pc.registry.get(Hive::CurrentUser, "Software\\Microsoft\\Multimedia\\Audio", "UserDuckingPreference"),
            RegValue::dword(own));
    }
}

TEST_F(AudioMix, ASwitchOrPresetThatChangedNothingSaysWhy) {
    struct Case {
        const char* what;
        bool elevated, enumerator, otherStack;
        std::function<void(App&)> run;
        Raised answer;
    };
    const auto fx = [](const char* which) { return [which](App& a) { mix::setAudioFx(a, which, "1"); }; };
    const Case cases[] = {
        {"loudness, not elevated",
         false,
         true,
         false,
         fx("loudness"),
         {"Notice", "Loudness EQ needs Admin (HKLM audio device)."}},
        {"sonic, not elevated", false, true, false, fx("sonic"), {"Notice", "Spatial audio needs Admin."}},
        {"raw, not elevated",
         false,
         true,
         false,
         fx("raw"),
         {"Notice", "Raw mode needs Admin (the device's own settings)."}},
        {"loudness, no enumerator", true, false, false, fx("loudness"), {"Notice", "Audio enumerator failed."}},
        {"raw, no enumerator", true, false, false, fx("raw"), {"Notice", "Audio enumerator failed."}},
        {"loudness, elevated", true, true, false, fx("loudness"), {"Done", "Audio loudness on"}},
        {"a preset, not elevated",
         false,
         true,
         false,
         [](App& a) { mix::applyPreset(a, "val", "night"); },
         {"Notice",
          "Audio preset: Night \u2014 guns compressed, 2\u20135 kHz steps still up \u2014 not all of it applied. "
          "Loudness EQ needs Admin (HKLM audio device)."}},
        {"a preset beside another stack",
         true,
         true,
         true,
         [](App& a) { mix::applyPreset(a, "val", "night"); },
         {"Notice",
          "Audio preset: Night \u2014 guns compressed, 2\u20135 kHz steps still up \u2014 not all of it applied. "
          "Another APO stack is present. RGW will not overwrite it."}},
        {"a mix beside another stack",
         true,
         true,
         true,
         [](App& a) { mix::applyMix(a, kStepsMix); },
         {"Notice",
          "Audio preset: Mix desk \u2014 not all of it applied. Another APO stack is present. RGW will not "
          "overwrite it."}},
        {"the CS2 preset, not elevated",
         false,
         true,
         false,
         [](App& a) { mix::applyPreset(a, "cs2", "steps"); },
         {"Notice",
          "Audio preset: CS2 \u2014 raw. Steam Audio owns imaging; RGW EQ stays off. \u2014 not all of it applied. "
          "Raw mode needs Admin (the device's own settings)."}},
    };
    for (const auto& c : cases) {
        TestPc p;
        audioEndpoints(p);
        apoInstalled(p);
        p.machine["elevated"] = c.elevated;
        p.machine["audio"]["enumerator"] = c.enumerator;
        if (c.otherStack) p.file(kApoDir + "\\config\\HeSuVi\\hesuvi.txt", "x");
        App& app = p.app();
        c.run(app);
        EXPECT_EQ(lastNotice(p), c.answer) << c.what;
    }
}

TEST_F(AudioMix, TheDeviceSelectorButtonOpensTheSelectorWithoutTheInstaller) {
    pc.file(kApoDir + "\\DeviceSelector.exe", "MZ");
    App& app = pc.app();
    apo::showDeviceSelector(app);
    EXPECT_EQ(pc.journal("open").back()["target"], kApoDir + "\\DeviceSelector.exe");
    EXPECT_TRUE(pc.journal("runas").empty());
    EXPECT_NE(pc.read(kConfig).find(apo::kIncludeBlock), std::string::npos);
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Device Selector opened. Tick your headset, then Apply mix."}));
}

TEST_F(AudioMix, ALockedMixNamesTheHeadset) {
    App& app = pc.app();
    mix::applyMix(app, "RGWEQ2|cod|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|2|1");
    EXPECT_NE(active().find("\nDevice: {6a1c0b2e-7d41-4c55-9a0e-1f2d3c4b5a60}\nPreamp"), std::string::npos);
}

// Equalizer APO's Device: rule, as its documentation gives it: the pattern
// splits at ';' into alternatives, each at blanks into words; a device is
// selected when, for some alternative, every word is found (any case) in
// "<connection name> <device name> <GUID>".
bool apoSelects(const std::string& pattern, const std::string& connection, const std::string& device,
                const std::string& guid) {
    const std::string subject = toLower(connection + " " + device + " " + guid);
    for (const auto& alternative : split(pattern, ';')) {
        std::istringstream words(alternative);
        bool any = false, all = true;
        for (std::string w; words >> w;) {
            any = true;
            all = all && subject.find(toLower(w)) != std::string::npos;
        }
        if (any && all) return true;
    }
    return false;
}

TEST(AudioMixDevice, TheLockedPatternSelectsExactlyThatEndpoint) {
    struct Endpoint {
        std::string id, name;            // as Windows lists it
        std::string connection, device;  // as Equalizer APO names it
    };
    const Endpoint endpoints[] = {
        {"{0.0.0.00000000}.{6a1c0b2e-7d41-4c55-9a0e-1f2d3c4b5a60}", "Headset Earphone (Arctis Nova 7)",
         "Headset Earphone", "Arctis Nova 7"},
        {"{0.0.0.00000000}.{0b9e8d7c-6f5a-4e3d-8c2b-1a0f9e8d7c6b}", "Headset Earphone (Arctis Nova 7 Wireless)",
         "Headset Earphone", "Arctis Nova 7 Wireless"},
        {"{0.0.0.00000000}.{A1B2C3D4-0000-4000-8000-00000000ABCD}", "Speakers (Realtek(R) Audio)", "Speakers",
         "Realtek(R) Audio"},
        {"{0.0.0.00000000}.{11111111-2222-4333-8444-555555555555}", "Lautsprecher; Kanal 1 (USB)",
         "Lautsprecher; Kanal 1", "USB"},
    };
    for (const auto& mine : endpoints) {
        const std::string pattern = apo::devicePattern(mine.id, mine.name);
        for (const auto& other : endpoints)
            EXPECT_EQ(apoSelects(pattern, other.connection, other.device, platform::endpointKeyName(other.id)),
                      &other == &mine)
                << mine.name << " / " << other.name << ": " << pattern;
        const auto chain = mix::buildFilterChain(mix::MixSettings{}, pattern);
        EXPECT_EQ(chain.substr(0, chain.find('\n')), "Device: " + pattern);
    }
    // Without a GUID in the id: the name's words, split at brackets and ';' too.
    EXPECT_EQ(apo::devicePattern("odd-id", "Headset Earphone (Arctis Nova 7)"), "Headset Earphone Arctis Nova 7");
    EXPECT_TRUE(apoSelects(apo::devicePattern("odd-id", "Headset Earphone (Arctis Nova 7)"), "Headset Earphone",
                           "Arctis Nova 7", "{6a1c0b2e-7d41-4c55-9a0e-1f2d3c4b5a60}"));
    EXPECT_EQ(apo::devicePattern("odd-id", "x\n;Preamp: 9 dB"), "x Preamp: 9 dB");
    EXPECT_TRUE(apoSelects(apo::devicePattern("odd-id", "Speakers (Realtek(R) Audio)"), "Speakers", "Realtek(R) Audio",
                           "{a1b2c3d4-0000-4000-8000-00000000abcd}"));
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
