#include "audio/audio_profiles.hpp"

#include <cctype>

#include "app/app.hpp"
#include "audio/apo.hpp"
#include "audio/audio_devices.hpp"
#include "audio/mix_desk.hpp"
#include "common/text.hpp"
#include "persistence/store_file.hpp"
#include "systools/system_snapshot.hpp"

namespace rgw::profiles {

namespace {

constexpr const char* kPrefix = "RGWA1-";

unsigned flagsOf(const AudioProfile& p) {
    return (p.loudness ? 1u : 0u) | (p.sonic ? 2u : 0u) | (p.raw ? 4u : 0u) |
           ((static_cast<unsigned>(p.duck) & 3u) << 4);
}

unsigned checkOf(unsigned flags, const std::string& game, const std::string& style, const std::string& name) {
    unsigned sum = flags;
    for (const std::string* s : {&game, &style, &name})
        for (unsigned char c : *s) sum += c;
    return sum % 256;
}

// An id no other profile has: the base, else the base with a number.
std::string uniqueId(const std::vector<AudioProfile>& list, const std::string& base, const AudioProfile* except) {
    auto taken = [&](const std::string& id) {
        for (const auto& p : list)
            if (&p != except && p.id == id) return true;
        return false;
    };
    std::string id = base;
    for (int n = 2; taken(id); ++n) id = base + "_" + std::to_string(n);
    return id;
}

AudioProfile fromCurrentState(App& app, const std::string& name) {
    audio::readAudioState(app);
    AudioProfile p;
    p.name = name.empty() ? "Untitled" : name;
    std::lock_guard lock(app.audio.lock);
    const bool nothingActive = app.audio.preset == "reset" && app.audio.game.empty();
    p.game = nothingActive || app.audio.game.empty() ? "cod" : app.audio.game;
    p.style = nothingActive || app.audio.style.empty() ? "steps" : app.audio.style;
    p.loudness = app.audio.loudness, p.sonic = app.audio.sonic, p.raw = app.audio.raw;
    p.duck = app.audio.duck;
    return p;
}

// Applies a profile as a load does (its own notices come from the preset and effect steps).
void applyProfile(App& app, const AudioProfile& p) {
    mix::applyPreset(app, p.game, p.style);
    audio::setRawMode(app, p.raw);
    if (p.raw) {
        audio::setLoudness(app, false);
        audio::setSpatial(app, false);
    } else {
        audio::setLoudness(app, p.loudness);
        audio::setSpatial(app, p.sonic);
    }
    audio::setDucking(app, p.duck);
    audio::reassertPlaybackDevice(app);
    audio::readAudioState(app);
    apo::detectApo(app);
    std::lock_guard lock(app.audio.lock);
    app.audio.game = p.game;
    app.audio.style = p.style;
    app.audio.preset = p.name;
    app.audio.share = shareCodeOf(p);
}

std::optional<AudioProfile> find(App& app, const std::string& key) {
    std::lock_guard lock(app.audio.lock);
    for (const auto& p : app.audio.profiles)
        if (p.id == key) return p;
    for (const auto& p : app.audio.profiles)
        if (iequals(p.name, key)) return p;
    return std::nullopt;
}

bool hexDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

std::string profileSlug(const std::string& text, size_t maxLength) {
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= maxLength) break;
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        if (c == '_') out += '_';
    }
    return out.empty() ? "profile" : out;
}

std::string shareCodeOf(const AudioProfile& p) {
    const std::string game = profileSlug(p.game, 8), style = profileSlug(p.style, 12), name = profileSlug(p.name, 16);
    const unsigned flags = flagsOf(p) & 0xFF;
    std::string code = kPrefix;
    code += game;
    code += "-";
    code += style;
    code += format("-%02X%02X-", flags, checkOf(flags, game, style, name));
    code += name;
    return code;
}

std::optional<ShareCode> readShareCode(const std::string& textIn, CodeError* error) {
    std::string text = textIn;
    for (char& c : text)
        if (c == ' ' || c == '\t') c = '-';
    *error = CodeError::None;
    if (!startsWith(text, kPrefix)) {
        *error = CodeError::NotRgwa1;
        return std::nullopt;
    }
    // game-style-FFCC-name: each of the first two parts 1..31 characters, the
    // flags and check four hex digits, the name the rest up to a line break.
    const std::string rest = text.substr(6);
    const size_t d1 = rest.find('-');
    const size_t d2 = d1 == std::string::npos ? d1 : rest.find('-', d1 + 1);
    const size_t d3 = d2 == std::string::npos ? d2 : rest.find('-', d2 + 1);
    ShareCode c;
    if (d3 == std::string::npos || d1 == 0 || d1 > 31 || d2 - d1 - 1 == 0 || d2 - d1 - 1 > 31 || d3 - d2 - 1 != 4) {
        *error = CodeError::Unparsable;
        return std::nullopt;
    }
    c.game = rest.substr(0, d1);
    c.style = rest.substr(d1 + 1, d2 - d1 - 1);
    const std::string hex = rest.substr(d2 + 1, 4);
    std::string name = rest.substr(d3 + 1);
    name = name.substr(0, name.find_first_of("\r\n\v\f"));
    if (!hexDigits(hex) || name.empty()) {
        *error = CodeError::Unparsable;
        return std::nullopt;
    }
    c.name = name.substr(0, 31);
    c.flags = static_cast<unsigned>(std::stoul(hex.substr(0, 2), nullptr, 16));
    c.check = static_cast<unsigned>(std::stoul(hex.substr(2), nullptr, 16));
    c.checkOk = checkOf(c.flags, c.game, c.style, c.name) == c.check;
    return c;
}

void saveProfile(App& app, const std::string& nameIn, const std::string& spec) {
    AudioProfile p = fromCurrentState(app, nameIn);
    if (!spec.empty()) {
        const auto f = split(spec, '|');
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
    const std::string base = profileSlug(p.name, 16) + "_" + std::to_string(app.pc.clock.unixNow() % 100000);
    bool updated = false;
    {
        std::lock_guard lock(app.audio.lock);
        auto& list = app.audio.profiles;
        auto it =
            std::find_if(list.begin(), list.end(), [&](const AudioProfile& q) { return iequals(q.name, p.name); });
        p.id = uniqueId(list, base, it == list.end() ? nullptr : &*it);
        if (it != list.end()) {
            *it = p;
            updated = true;
        } else {
            list.push_back(p);
        }
    }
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
    StoreFile::save(app);
    if (removed)
        app.notices.done("Deleted audio profile.");
    else
        app.notices.notice("Nothing deleted.");
}

void shareProfile(App& app, const std::string& key) {
    auto p = find(app, key);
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
    p.loudness = c->flags & 1u, p.sonic = c->flags & 2u, p.raw = c->flags & 4u;
    p.duck = static_cast<int>((c->flags >> 4) & 3u);
    {
        // A new profile beside any of the same name: an import never replaces another profile.
        std::lock_guard lock(app.audio.lock);
        p.id = uniqueId(app.audio.profiles, profileSlug(p.name, 16) + "_imp", nullptr);
        app.audio.profiles.push_back(p);
    }
    StoreFile::save(app);
    applyProfile(app, p);
    app.notices.done("Imported " + p.name + " and applied it.");
}

}  // namespace rgw::profiles
