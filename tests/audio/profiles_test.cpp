/*
 * Checks audio profiles from share code text up to saved, applied and published state. The
 * AudioShareCodes tests call the code writer and reader on plain values, with no application
 * behind them. The AudioProfiles tests drive a simulated PC: each saves, loads, imports, deletes
 * or shares through the App, then compares the profile list, the last notice, the clipboard
 * journal, the active EQ file or the JSON state. The order of calls matters there, because every
 * step starts from the list and live audio settings left by the one before.
 */
#include <gtest/gtest.h>

#include "audio/audio_profiles.hpp"
#include "audio/mix_desk.hpp"
#include "audio_support.hpp"
#include "persistence/store_file.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw::test {
namespace {

AudioProfile profile(const std::string& name, const std::string& game, const std::string& style, bool loud, int duck) {
    AudioProfile p;
    p.name = name, p.game = game, p.style = style, p.loudness = loud, p.duck = duck;
    return p;
}

// The code joins prefix, game, style, a hex group and the name slug with hyphens. In 21AC, 2 is
// the duck level, 1 is loudness on, and AC is the check. The slug drops spaces, hyphens and
// non-ASCII letters but keeps underscores, so a name can't add a separator. It falls back to
// "profile" when nothing is left. The game is cut to eight characters: verylonggame becomes
// verylong.
TEST(AudioShareCodes, CodesOfProfiles) {
    EXPECT_EQ(profiles::shareCodeOf(profile("abc", "cod", "steps", true, 2)), "RGWA1-cod-steps-21AC-abc");
    EXPECT_EQ(profiles::profileSlug("!!! ...", 16), "profile");
    EXPECT_EQ(profiles::profileSlug("My Mix-2 \u00e9t\u00e9_x", 16), "MyMix2t_x");
    EXPECT_EQ(profiles::profileSlug("abcdefghijklmnopqrstuvwxyz", 16), "abcdefghijklmnop");
    EXPECT_EQ(profiles::shareCodeOf(profile("?", "verylonggame", "steps", false, 1)).substr(0, 21),
              "RGWA1-verylong-steps-");
}

// Spaces work as separators in place of hyphens and the check digits ignore case, but the prefix
// must be upper case. A wrong check, 21AD for 21AC, is still parsed and reported through checkOk,
// so the caller decides whether to refuse it. An empty game or name, or a non-hex digit, yields no
// code at all.
TEST(AudioShareCodes, Reading) {
    struct Case {
        const char* text;
        profiles::CodeError error;
        bool checkOk;
        const char* name;
    };
    const Case cases[] = {
        {"RGWA1-cod-steps-21AC-abc", profiles::CodeError::None, true, "abc"},
        {"RGWA1 cod steps 21AC abc", profiles::CodeError::None, true, "abc"},
        {"RGWA1-cod-steps-21AD-abc", profiles::CodeError::None, false, "abc"},
        {"RGWA1-cod-steps-21ac-abc", profiles::CodeError::None, true, "abc"},
        {"RGWA1-cod-steps-21AC", profiles::CodeError::Unparsable, false, ""},
        {"RGWA1-cod-steps-21AC-", profiles::CodeError::Unparsable, false, ""},
        {"RGWA1-cod-steps-2G1C-abc", profiles::CodeError::Unparsable, false, ""},
        {"RGWA1--steps-21AC-abc", profiles::CodeError::Unparsable, false, ""},
        {"rgwa1-cod-steps-21AC-abc", profiles::CodeError::NotRgwa1, false, ""},
        {"", profiles::CodeError::NotRgwa1, false, ""},
    };
    for (const auto& c : cases) {
        // Reset for each case, so an error from the previous row can't satisfy this one.
        profiles::CodeError error = profiles::CodeError::None;
        const auto code = profiles::readShareCode(c.text, &error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(code.has_value(), c.error == profiles::CodeError::None) << c.text;
        if (!code) continue;
        EXPECT_EQ(code->checkOk, c.checkOk) << c.text;
        EXPECT_EQ(code->name, c.name) << c.text;
        EXPECT_EQ(code->flags, 0x21u) << c.text;
    }
}

// GoogleTest builds a new fixture for each test, so no profile or notice carries over between
// tests.
class AudioProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        audioEndpoints(pc);
        apoInstalled(pc);
        pc.machine["elevated"] = true;
    }
    // Returns a copy taken under the audio lock, so tests can inspect it after the lock is
    // released. Don't call it while already holding that lock.
    std::vector<AudioProfile> list() {
        std::lock_guard lock(pc.app().audio.lock);
        return pc.app().audio.profiles;
    }
    TestPc pc;
};

TEST_F(AudioProfiles, SavingTwiceUnderOneNameKeepsOneWithANewId) {
    pc.machine["clock"] = "2026-03-01T10:00:00";
    // With the clock frozen, the saves below share one timestamp, so time alone can't make their
    // ids differ.
    pc.machine["clockFrozen"] = true;
    App& app = pc.app();
    // In the mix text the third field is loudness and the last is the duck level, so this one
    // means loudness on, duck 1.
    profiles::saveProfile(app, "Ranked", "val|night|1|0|0|1");
    ASSERT_EQ(list().size(), 1u);
    const std::string first = list()[0].id;
    EXPECT_EQ(first.rfind("Ranked_", 0), 0u);
    EXPECT_EQ(list()[0].style, "night");
    EXPECT_EQ(list()[0].duck, 1);
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Saved audio profile \"Ranked\". Share code copied."}));
    EXPECT_EQ(pc.journal("clipboard").back()["text"], profiles::shareCodeOf(list()[0]));
    // Names match without regard to case, so this updates the entry in place. The short text
    // leaves out the duck level, which comes out as 2.
    profiles::saveProfile(app, "RANKED", "cod|steps");
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].name, "RANKED");
    EXPECT_EQ(list()[0].duck, 2);
    EXPECT_EQ(lastNotice(pc).text.rfind("Updated profile RANKED  RGWA1-cod-steps-", 0), 0u);
    // Same second, same slug: still a different id from any other profile.
    profiles::saveProfile(app, "RANKED?", "");
    ASSERT_EQ(list().size(), 2u);
    EXPECT_NE(list()[1].id, list()[0].id);
}

TEST_F(AudioProfiles, APunctuationNameGivesTheProfileSlug) {
    App& app = pc.app();
    profiles::saveProfile(app, "?!", "cod|steps|1|0|0|2");
    EXPECT_EQ(list()[0].id.rfind("profile_", 0), 0u);
    EXPECT_EQ(profiles::shareCodeOf(list()[0]).substr(profiles::shareCodeOf(list()[0]).size() - 8), "-profile");
}

TEST_F(AudioProfiles, ProfilesLiveInTheStore) {
    App& app = pc.app();
    profiles::saveProfile(app, "Night shift", "val|night|1|0|0|1");
    pc.restart();
    // The restarted app is fetched afresh and loaded explicitly, so the profile found below can
    // only have come from the store.
    StoreFile::load(pc.app());
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].name, "Night shift");
    EXPECT_TRUE(list()[0].loudness);
}

TEST_F(AudioProfiles, LoadAppliesThePresetAndTheProfilesEffects) {
    App& app = pc.app();
    profiles::saveProfile(app, "Quiet", "val|night|0|0|0|2");
    profiles::loadProfile(app, "quiet");
    // The length is in bytes: 24 before the dash, 3 for the dash in UTF-8 and 6 for " night" make
    // 33.
    EXPECT_EQ(pc.read(kActive).substr(0, 33), "# Rigwarden original EQ \u2014 night");
    // Worked out before the block below, since list() takes the same lock.
    const std::string code = profiles::shareCodeOf(list()[0]);
    {
        std::lock_guard lock(app.audio.lock);
        EXPECT_EQ(app.audio.preset, "Quiet");
        EXPECT_FALSE(app.audio.loudness);  // the profile's own setting after the style's
        EXPECT_EQ(app.audio.share, code);
    }
    EXPECT_EQ(balloons(pc).back(), (Raised{"Audio profile", "Quiet"}));
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Loaded audio profile Quiet"}));
    profiles::loadProfile(app, "nobody");
    EXPECT_EQ(lastNotice(pc), (Raised{"Issue", "No audio profile named that."}));
}

TEST_F(AudioProfiles, AnImportNeverReplacesAnotherProfileAndDeleteRemovesOne) {
    App& app = pc.app();
    profiles::saveProfile(app, "abc", "val|night|0|0|0|2");
    // The two spellings carry the same code. Unlike saving, importing doesn't merge by name: each
    // import adds an entry, with _imp and then _imp_2 in its id.
    profiles::importShareCode(app, "RGWA1 cod steps 21AC abc");
    profiles::importShareCode(app, "RGWA1-cod-steps-21AC-abc");
    auto l = list();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].style, "night");
    EXPECT_EQ(l[1].id, "abc_imp");
    EXPECT_EQ(l[2].id, "abc_imp_2");
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Imported abc and applied it."}));
    // Deletion accepts an id or a name. The id picks out one import even though all three profiles
    // are named alike.
    profiles::deleteProfile(app, "abc_imp");
    l = list();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].id, "abc_imp_2");
    profiles::deleteProfile(app, "ABC");  // by name: the first one only
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].id, "abc_imp_2");
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Deleted audio profile."}));
    profiles::deleteProfile(app, "nobody");
    EXPECT_EQ(lastNotice(pc), (Raised{"Notice", "Nothing deleted."}));
}

TEST_F(AudioProfiles, ImportRefusals) {
    const std::pair<const char*, Raised> cases[] = {
        {"rgwa1-cod-steps-21AC-abc", {"Issue", "Not a RGWA1 share code."}},
        {"RGWA1-cod-steps-21AC", {"Issue", "Could not parse share code."}},
        {"RGWA1-cod-steps-21AD-abc",
         {"Issue", "Share code check failed \u2014 not imported. Copy the whole code again."}},
    };
    App& app = pc.app();
    for (const auto& [text, expected] : cases) {
        profiles::importShareCode(app, text);
        EXPECT_EQ(lastNotice(pc), expected) << text;
    }
    // Checked after all the refusals: none of them may add a profile or write the active EQ file.
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(pc.exists(kActive));
}

TEST_F(AudioProfiles, SharingTheLiveState) {
    App& app = pc.app();
    mix::applyPreset(app, "apex", "balanced");
    // An empty name shares the live settings instead of a saved profile. The code's name is then
    // built from game and style, giving apexbalanced.
    profiles::shareProfile(app, "");
    const std::string code = pc.journal("clipboard").back()["text"];
    EXPECT_EQ(code.rfind("RGWA1-apex-balanced-", 0), 0u);
    EXPECT_EQ(code.substr(code.size() - 13), "-apexbalanced");
    EXPECT_EQ(lastNotice(pc), (Raised{"Done", "Share code copied: " + code}));
}

}  // namespace
}  // namespace rgw::test

namespace rgw::test {
namespace {

TEST_F(AudioProfiles, TheStateCarriesTheMixDeskDevicesAndProfiles) {
    App& app = pc.app();
    mix::applyMix(app, "RGWEQ2|val|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|2|0");
    // Saving stores the profile and sets the share code but doesn't apply it, so the preset below
    // is still the mix, val:mix.
    profiles::saveProfile(app, "abc", "cod|steps|1|0|0|2");
    const auto state = nlohmann::json::parse(buildState(app));
    const auto& fx = state["audioFx"];
    EXPECT_EQ(fx["preset"], "val:mix");
    EXPECT_EQ(fx["play"], kHeadset);
    EXPECT_EQ(fx["mic"], kMic);
    EXPECT_EQ(fx["apo"], true);
    EXPECT_EQ(fx["hook"], true);
    EXPECT_EQ(fx["art"], false);
    EXPECT_EQ(fx["note"], "RGW EQ is hooked into Equalizer APO.");
    EXPECT_EQ(fx["duck"], 2);
    EXPECT_EQ(fx["share"], "RGWA1-cod-steps-21AC-abc");
    // ASSERT ends the test on a mismatch, so the element read next is known to exist.
    ASSERT_EQ(fx["profiles"].size(), 1u);
    EXPECT_EQ(fx["profiles"][0]["code"], "RGWA1-cod-steps-21AC-abc");
    const auto& devices = state["edge"]["audio"];
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2]["rec"], true);
    EXPECT_EQ(devices[0]["def"], true);
}

}  // namespace
}  // namespace rgw::test
