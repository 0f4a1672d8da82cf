/*
 * Turns the live audio settings into named profiles and back, and moves them in and out as share
 * codes. Saving and sharing build a profile from a fresh read of the state, while loading and
 * importing push one through the preset and effect setters. The profile list and the active labels
 * live in app.audio, whose mutex is not recursive, so it is taken in short scopes and released
 * before helpers that lock it again. The store is written after the list has changed, outside
 * those scopes.
 */
#include "audio/audio_profiles.hpp"

#include <cctype>

#include "audio/apo.hpp"
#include "audio/audio_devices.hpp"
#include "audio/mix_desk.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "persistence/store_file.hpp"
#include "services/clipboard.hpp"

namespace rgw::profiles {

namespace {

// An id no other profile has: the base, else the base with a number.
std::string uniqueId(const std::vector<AudioProfile>& list, const std::string& base, const AudioProfile* except) {
    // Entries are told apart by address, so except must point into this very list; a copy of the
    // entry would count as another profile and force a suffix.
    auto taken = [&](const std::string& id) {
        for (const auto& p : list)
            if (&p != except && p.id == id) return true;
        return false;
    };
    std::string id = base;
    // Numbering starts at 2: with "mix_42" taken the next tries are "mix_42_2" and "mix_42_3". The
    // list is finite, so a free id is always reached.
    for (int n = 2; taken(id); ++n) id = base + "_" + std::to_string(n);
    return id;
}

AudioProfile fromCurrentState(App& app, const std::string& name) {
    // The refresh comes before the lock, so the fields copied below are the ones just read.
    audio::readAudioState(app);
    AudioProfile p;
    p.name = name.empty() ? "Untitled" : name;
    std::lock_guard lock(app.audio.lock);
    // With the reset preset and no game, the style may still hold "off", its initial value in
    // AudioState. Testing both fields makes such a profile fall back to "cod" and "steps" instead
    // of taking that "off".
    const bool nothingActive = app.audio.preset == "reset" && app.audio.game.empty();
    p.game = nothingActive || app.audio.game.empty() ? "cod" : app.audio.game;
    p.style = nothingActive || app.audio.style.empty() ? "steps" : app.audio.style;
    p.loudness = app.audio.loudness, p.sonic = app.audio.sonic, p.raw = app.audio.raw;
    // A profile keeps the switch (1 on, 2 off), as its share code always has.
    p.duck = app.audio.duck == audio::kDuckDoNothing ? 2 : 1;
    return p;
}

// Applies a profile as a load does (its own notices come from the preset and effect steps).
void applyProfile(App& app, const AudioProfile& p) {
    // The preset must go first: it sets raw mode, loudness, spatial sound and the active label by
    // its own rules, and the profile's stored values then replace them.
    mix::applyPreset(app, p.game, p.style);
    audio::setRawMode(app, p.raw);
    // Raw mode forces loudness and spatial sound off, whatever the profile stored for those two.
    if (p.raw) {
        audio::setLoudness(app, false);
        audio::setSpatial(app, false);
    } else {
        audio::setLoudness(app, p.loudness);
        audio::setSpatial(app, p.sonic);
    }
    // Values below 2 mean on, so 0 and 1 switch ducking on while 2 and 3 switch it off.
    audio::setDuckingOn(app, p.duck < 2);
    audio::reassertPlaybackDevice(app);
    audio::readAudioState(app);
    apo::detectApo(app);
    // Written last because applyPreset has stored a lower-cased game and style and its own
    // "game:style" label; here the profile's spelling and name take their place.
    std::lock_guard lock(app.audio.lock);
    app.audio.game = p.game;
    app.audio.style = p.style;
    app.audio.preset = p.name;
    app.audio.share = shareCodeOf(p);
}

// The whole list is searched by id before any name is compared, so a name equal to another
// profile's id cannot win over that id. The first match is returned as a copy, which stays usable
// after the lock is gone.
std::optional<AudioProfile> find(App& app, const std::string& key) {
    std::lock_guard lock(app.audio.lock);
    for (const auto& p : app.audio.profiles)
        if (p.id == key) return p;
    for (const auto& p : app.audio.profiles)
        if (iequals(p.name, key)) return p;
    return std::nullopt;
}

}  // namespace

void saveProfile(App& app, const std::string& nameIn, const std::string& spec) {
    AudioProfile p = fromCurrentState(app, nameIn);
    if (!spec.empty()) {
        const auto f = split(spec, '|');
        // A spec without both a game and a style is ignored as a whole, and the live state is
        // saved. Blank or absent later fields take fallbacks: "bf|night|1" gives loudness on,
        // sonic and raw off, and duck 2.
        if (f.size() >= 2 && !f[0].empty() && !f[1].empty()) {
            p.game = f[0].substr(0, 31);
            p.style = f[1].substr(0, 31);
            auto number = [&](size_t i, long long fallback) {
                return i < f.size() && !f[i].empty() ? leadingInt(f[i]) : fallback;
            };
            p.loudness = number(2, 0) != 0, p.sonic = number(3, 0) != 0, p.raw = number(4, 0) != 0;
            p.duck = static_cast<int>(number(5, 2));
        }
    }
    // The clock part wraps at 100000, so 1700012345 contributes 12345 and a base can come round
    // again; uniqueId settles such a clash.
    const std::string base = profileSlug(p.name, 16) + "_" + std::to_string(app.pc.clock.unixNow() % 100000);
    bool updated = false;
    {
        std::lock_guard lock(app.audio.lock);
        auto& list = app.audio.profiles;
        auto it =
            std::find_if(list.begin(), list.end(), [&](const AudioProfile& q) { return iequals(q.name, p.name); });
        // The entry about to be replaced is exempt, so its own id does not count as taken. An
        // updated profile gets the id built here, not the one it had before.
        p.id = uniqueId(list, base, it == list.end() ? nullptr : &*it);
        if (it != list.end()) {
            *it = p;
            updated = true;
        } else {
            list.push_back(p);
        }
    }
    // Called with the lock released, because writing out the profile records takes the same mutex.
    StoreFile::save(app);
    const std::string code = shareCodeOf(p);
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.share = code;
    }
    systools::copyToClipboard(app, code);
    if (updated)
        app.notices.done("Updated profile " + p.name + "  " + code);
    else
        app.notices.done("Saved audio profile \"" + p.name + "\". Share code copied.");
}

void loadProfile(App& app, const std::string& key) {
    const auto p = find(app, key);
    if (!p) {
        app.notices.issue("No audio profile named that.");
        return;
    }
    applyProfile(app, *p);
    app.notices.done("Loaded audio profile " + p->name);
    app.notices.balloon("Audio profile", p->name, platform::BalloonIcon::Info);
}

void deleteProfile(App& app, const std::string& key) {
    bool removed = false;
    {
        // Exactly one profile: the one with that id, else the first with that name.
        std::lock_guard lock(app.audio.lock);
        auto& list = app.audio.profiles;
        auto it = std::find_if(list.begin(), list.end(), [&](const AudioProfile& p) { return p.id == key; });
        if (it == list.end())
            it = std::find_if(list.begin(), list.end(), [&](const AudioProfile& p) { return iequals(p.name, key); });
        if (it != list.end()) {
            list.erase(it);
            removed = true;
        }
    }
    // The store is written whether or not something matched; only the answer differs.
    StoreFile::save(app);
    if (removed)
        app.notices.done("Deleted audio profile.");
    else
        app.notices.notice("Nothing deleted.");
}

void shareProfile(App& app, const std::string& key) {
    auto p = find(app, key);
    // An unknown key is no failure here: the live settings are shared instead, named after the
    // active preset, or "live" when that label is empty.
    if (!p) {
        std::string label;
        {
            std::lock_guard lock(app.audio.lock);
            label = app.audio.preset;
        }
        p = fromCurrentState(app, label.empty() ? "live" : label);
    }
    const std::string code = shareCodeOf(*p);
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.share = code;
    }
    systools::copyToClipboard(app, code);
    app.notices.done("Share code copied: " + code);
}

void importShareCode(App& app, const std::string& text) {
    CodeError error = CodeError::None;
    const auto c = readShareCode(text, &error);
    if (!c) {
        app.notices.issue(error == CodeError::NotRgwa1 ? "Not a RGWA1 share code." : "Could not parse share code.");
        return;
    }
    if (!c->checkOk) {
        // A mistyped code would write settings nobody shared.
        app.notices.issue("Share code check failed \u2014 not imported. Copy the whole code again.");
        return;
    }
    AudioProfile p;
    p.name = c->name;
    p.game = c->game;
    p.style = c->style;
    // Bits 0 to 2 are the switches and bits 4 and 5 the ducking value. Flags of 0x21 therefore
    // mean loudness on and duck 2, which applyProfile takes as ducking off.
    p.loudness = c->flags & 1u, p.sonic = c->flags & 2u, p.raw = c->flags & 4u;
    p.duck = static_cast<int>((c->flags >> 4) & 3u);
    {
        // A new profile beside any of the same name: an import never replaces another profile.
        std::lock_guard lock(app.audio.lock);
        // No entry is exempt, so a second import of the same name gets "_imp_2" at the end of its
        // id.
        p.id = uniqueId(app.audio.profiles, profileSlug(p.name, 16) + "_imp", nullptr);
        app.audio.profiles.push_back(p);
    }
    StoreFile::save(app);
    applyProfile(app, p);
    app.notices.done("Imported " + p.name + " and applied it.");
}

}  // namespace rgw::profiles
