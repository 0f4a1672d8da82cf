/*
 * Carries out audio requests: custom mixes, presets, single effects, A/B switching, a status line
 * and a test ping. A mix or preset records itself as active, writes the Equalizer APO file, sets
 * the Windows effects, and answers last with whatever was refused on the way. Labels and settings
 * live in app.audio under its lock, which is released before the calls that refresh devices or
 * read the state back. A/B switching works on the active EQ file itself and keeps the mix in a
 * second file while the dry side plays.
 */
#include "audio/mix_desk.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "audio/apo.hpp"
#include "audio/audio_devices.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "games/games.hpp"

namespace rgw::mix {

namespace {

// ---- the active state

void setActive(App& app, const std::string& game, const std::string& style, const std::string& label) {
    // All three fields change under one lock, so a reader holding it does not see the new game
    // with the old style.
    std::lock_guard lock(app.audio.lock);
    app.audio.game = game;
    app.audio.style = style;
    app.audio.preset = label;
}

std::string selectedPlayback(App& app) {
    std::lock_guard lock(app.audio.lock);
    return app.audio.play;
}

// The "Device:" pattern of the first playback device that is the selected or the default one.
std::string lockedDevicePattern(App& app) {
    bool listed = false;
    {
        // The lock covers only the emptiness test and is taken again for the search, which leaves
        // refreshAudioDevices to run without it.
        std::lock_guard lock(app.audio.lock);
        listed = !app.audio.devices.empty();
    }
    if (!listed) audio::refreshAudioDevices(app);
    std::lock_guard lock(app.audio.lock);
    for (const auto& d : app.audio.devices)
        if (!d.capture && (d.id == app.audio.play || d.isDefault)) return apo::devicePattern(d.id, d.name);
    return {};
}

// The state is read back after the device is reasserted, so app.audio ends up with what was found
// and not merely with what was asked for.
void settle(App& app) {
    audio::reassertPlaybackDevice(app);
    audio::readAudioState(app);
}

// Why a write of the active file changed nothing, for the answer; empty when
// it was written or Equalizer APO is simply not there (Windows FX only).
std::string writeRefusal(apo::Write w) {
    if (w == apo::Write::OtherStack) return apo::kOtherStackRefusal;
    if (w == apo::Write::Failed) return "RGW EQ was not written.";
    return {};
}

// Applies the effects, then answers: Done when all of it took, else a Notice
// that carries what was refused, so the answer never says "applied" for a
// change that did not happen.
void applyAndAnswer(App& app, int loud, int sonic, int raw, int duck, const std::string& label,
                    std::vector<std::string> refused) {
    // The list may already hold a refusal of the EQ write; the effects append theirs, and the
    // answer below weighs both together.
    applyWindowsFx(app, loud, sonic, raw, duck, &refused);
    if (refused.empty()) {
        app.notices.done("Audio preset: " + label + ". Switch default device once if you don't hear it yet.");
        app.notices.balloon("Audio preset", label, platform::BalloonIcon::Info);
        return;
    }
    std::string text = "Audio preset: " + label + " \u2014 not all of it applied.";
    for (const auto& r : refused) text += " " + r;
    app.notices.notice(text);
}

}  // namespace

void applyMix(App& app, const std::string& text) {
    // Text that is no mix is taken as a game name: "bf" becomes the bf preset with steps, and
    // empty text becomes cod.
    const auto parsed = parseMixText(text);
    if (!parsed) {
        applyPreset(app, text.empty() ? "cod" : text, "steps");
        return;
    }
    const MixSettings& m = *parsed;
    const std::string label = m.game + ":mix";
    setActive(app, m.game, m.style.empty() ? "custom" : m.style, label);
    const std::string device = m.lock != 0 ? lockedDevicePattern(app) : std::string();
    std::vector<std::string> refused;
    // A lock without a device skips the write altogether. An empty pattern would produce a chain
    // without a "Device:" line, which applies to every device, the opposite of what a lock asks
    // for.
    if (m.lock != 0 && device.empty())
        refused.push_back("No playback device to lock the mix to.");
    else if (const auto why = writeRefusal(apo::writeMix(app, buildFilterChain(m, device), label)); !why.empty())
        refused.push_back(why);
    applyAndAnswer(app, m.loud, m.sonic, m.raw, m.duck, "Mix desk", std::move(refused));
}

void applyPreset(App& app, const std::string& gameIn, const std::string& styleIn) {
    std::string game = toLower(gameIn), style = toLower(styleIn);
    // An older call form put the style first.
    if (game == "night" || game == "stream" || game == "reset" || game == "off") {
        // The style is derived before the game is overwritten, since it comes from the game word.
        // "stream" without a style ends as game "all", style "stream"; "reset" ends as an empty
        // game with style "off", labelled just "off".
        if (style.empty()) style = game == "reset" ? "off" : game;
        game = (game == "reset" || game == "off") ? "" : "all";
    }
    if (style.empty())
        style = game == "cs2" ? "off" : (game == "bf" || game == "gta" || game == "mc") ? "balanced" : "steps";
    setActive(app, game, style, game.empty() ? style : game + ":" + style);

    std::string eq, label;
    int loud = 0, sonic = 0, raw = 0;
    // The order of the cases decides: "off" wins over any game, and cs2 wins over the remaining
    // styles, so cs2 with "night" still gets raw mode and no EQ. A style not named here falls
    // through to the steps case.
    if (style == "off") {
        eq = "off", label = "RGW audio off \u2014 Windows default";
    } else if (game == "cs2") {
        eq = "off", raw = 1, label = "CS2 \u2014 raw. Steam Audio owns imaging; RGW EQ stays off.";
    } else if (style == "stream") {
        eq = "stream", label = "Stream \u2014 Discord shares the device, light vocal EQ";
    } else if (style == "night") {
        eq = "night", loud = 1, label = "Night \u2014 guns compressed, 2\u20135 kHz steps still up";
    } else if (style == "balanced") {
        eq = "balanced", loud = 1, sonic = game == "bf";
        label = (game.empty() ? "Balanced" : game) + " \u2014 mild presence lift";
    } else {
        eq = "steps", loud = 1, sonic = game == "bf";
        label = (game.empty() ? "FPS" : game) + " \u2014 competitive steps (2\u20135 kHz lift, boom cut, loudness EQ)";
    }
    std::vector<std::string> refused;
    // A refused EQ write does not end the preset; the Windows effects are still set and the
    // refusal goes into the answer.
    if (const auto why = writeRefusal(apo::writeStyleEq(app, eq)); !why.empty()) refused.push_back(why);
    // The style written keeps the preset's own style as the active one.
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.style = style;
    }
    // A preset is about the mix: the user's own ducking choice stays.
    applyAndAnswer(app, loud, sonic, raw, audio::kDuckKeep, label, std::move(refused));
}

void applyWindowsFx(App& app, int loud, int sonic, int raw, int duck, std::vector<std::string>* refused) {
    std::vector<std::string> why;
    // Keeps each distinct refusal once and skips failures without a text. The text must stay a
    // reference: the setter that fills it is an argument of the same call, and a copy could be
    // made before the setter has run.
    auto note = [&](bool ok, const std::string& text) {
        if (!ok && !text.empty() && std::find(why.begin(), why.end(), text) == why.end()) why.push_back(text);
    };
    {
        // Held until the scope closes, so it covers both the snapshot and the changes, and is
        // released before settle runs.
        auto hold = TuneSnapshot::lockChange(app);
        // A playback device is looked up first if none is selected, ahead of listing the registry
        // values the effects use.
        if (selectedPlayback(app).empty()) audio::refreshAudioDevices(app);
        std::vector<TuneSnapshot::RegRef> refs;
        for (const auto& v : audio::effectValues(app)) refs.push_back({v.hive, v.key, v.name});
        // Must stay ahead of the first setter, or the snapshot would record values that are
        // already changed.
        takeTuneSnapshot(app, refs);
        audio::setDucking(app, duck);
        std::string text;
        // Raw off that did not take matters only through the effects after it.
        note(audio::setRawMode(app, raw != 0, &text) || raw == 0, text);
        // Raw mode overrides loud and sonic: both effects are switched off even when the caller
        // asked for them.
        if (raw != 0) {
            note(audio::setLoudness(app, false, &text), text);
            note(audio::setSpatial(app, false, &text), text);
        } else {
            note(audio::setLoudness(app, loud != 0, &text), text);
            note(audio::setSpatial(app, sonic != 0, &text), text);
        }
    }
    settle(app);
    // Appended, not assigned, so an EQ refusal the caller already holds stays first. A null
    // pointer means the caller does not want the reasons.
    if (refused) refused->insert(refused->end(), why.begin(), why.end());
}

void setAudioFx(App& app, const std::string& which, const std::string& value) {
    // Anything but these three spellings, including an empty value, means off.
    const bool on = value == "1" || value == "true" || value == "on";
    // Loudness, sonic and raw make the active label "custom", even when the setter refused.
    // Ducking does not, in line with presets leaving the ducking choice alone.
    auto custom = [&] {
        std::lock_guard lock(app.audio.lock);
        app.audio.preset = "custom";
    };
    bool ok = true;
    std::string why;
    if (which == "loudness") {
        // Raw mode is cleared before loudness is set, in both directions of the switch; the answer
        // depends on the loudness call alone.
        audio::setRawMode(app, false);
        ok = audio::setLoudness(app, on, &why);
        custom();
    } else if (which == "sonic") {
        ok = audio::setSpatial(app, on, &why);
        custom();
    } else if (which == "raw") {
        ok = audio::setRawMode(app, on, &why);
        if (!ok)
            app.notices.notice(why);
        else if (on)  // loudness and spatial off follow only a raw mode that took; they say their own refusals
            ok = audio::setLoudness(app, false) && audio::setSpatial(app, false);
        custom();
    } else if (which == "duck") {
        ok = audio::setDuckingOn(app, on);
        if (!ok) app.notices.notice("Windows did not take the ducking setting.");
    } else {
        app.notices.notice("Unknown audio effect.");
        return;
    }
    // Runs after a refusal too, so the state shown is the one read back.
    settle(app);
    if (ok) app.notices.done("Audio " + which + (on ? " on" : " off"));
}

void toggleAb(App& app) {
    const ApoState s = apo::detectApo(app);
    if (!s.installed || s.otherStack) {
        app.notices.notice("A/B needs Equalizer APO with no other stack.");
        return;
    }
    // Tells an absent file from one that could not be read. An absent file is an empty mix, but
    // after a failed read the toggle stops, because overwriting would lose content that was never
    // saved.
    bool missing = false;
    const auto current = apo::readActive(app, &missing);
    if (!current && !missing) {
        app.notices.issue("Could not read RGW's active EQ file. A/B left it alone.");
        return;
    }
    // The start of the file decides which side is playing, not the abDry flag, so the toggle
    // follows the file even if the flag is out of step. An absent file counts as wet.
    const bool nowDry = current && startsWith(*current, kAbDry);
    if (!nowDry) {
        // Keep exactly what was playing, so the wet side gives it back.
        if (!apo::saveAbWet(app, current.value_or(std::string()))) return;
        // Reached only once the wet copy is stored; a failed save leaves the active file as it
        // was. The flag follows only after a completed write.
        if (apo::writeActive(app, kAbDry) != apo::Write::Written) return;
        {
            std::lock_guard lock(app.audio.lock);
            app.audio.abDry = true;
        }
        app.notices.done("A/B: DRY \u2014 mix bypassed. Hit A/B again to hear the mix.");
        app.notices.balloon("A/B", "Dry \u2014 mix off", platform::BalloonIcon::Info);
        return;
    }
    bool wetMissing = false;
    auto wet = apo::readAbWet(app, &wetMissing);
    if (!wet && !wetMissing) {
        app.notices.issue("Could not read the saved mix for A/B. The active file stays dry.");
        return;
    }
    // With no saved mix the last chain kept in memory is used, and without that a file of comments
    // alone. A saved mix that exists but is empty is written back as it is.
    if (!wet) {
        std::string chain;
        {
            std::lock_guard lock(app.audio.lock);
            chain = app.audio.lastMixChain;
        }
        wet = std::string("# RGW A/B \u2014 wet\n") + (chain.empty() ? std::string("# empty\n") : chain);
    }
    if (apo::writeActive(app, *wet) != apo::Write::Written) return;
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.abDry = false;
    }
    app.notices.done("A/B: WET \u2014 mix back on.");
    app.notices.balloon("A/B", "Wet \u2014 mix on", platform::BalloonIcon::Info);
}

// Devices, state and the APO stack are all looked up again before the line is built, so it does
// not rest on earlier values.
void audioStatus(App& app) {
    audio::enumerateAudioDevices(app);
    audio::readAudioState(app);
    const ApoState s = apo::detectApo(app);
    bool play = false, loud = false;
    {
        std::lock_guard lock(app.audio.lock);
        play = !app.audio.play.empty();
        loud = app.audio.loudness;
    }
    std::string text = "Audio \u2014 playback ";
    text += play ? "ok" : "none";
    text += loud ? " \u00b7 loudness on" : " \u00b7 loudness off";
    text += s.installed ? " \u00b7 Equalizer APO found" : " \u00b7 Windows FX only";
    if (s.otherStack) text += " \u00b7 another APO stack present, RGW will not overwrite it";
    app.notices.done(text);
}

// ---- the test ping

namespace {

// Appends 8000 samples, a sixth of a second, of a 180 Hz sine that decays to about 5 percent. The
// peak stays below 0.7 * 28000 = 19600, well inside 16 bits.
void thud(std::vector<int16_t>& out) {
    for (int i = 0; i < kPingRate / 6; ++i) {
        const double t = static_cast<double>(i) / kPingRate;
        out.push_back(static_cast<int16_t>(std::trunc(std::exp(-18.0 * t) * std::sin(1130.9724 * t) * 0.7 * 28000.0)));
    }
    // An eighth of a second of silence, which separates the thud from the click in the "full"
    // ping.
    out.insert(out.end(), kPingRate / 8, 0);
}

// Builds a burst of noise limited to roughly lo to hi hertz by subtracting one smoothed copy of
// the noise from another. For 70 ms this is 3360 samples, with a rise over the first 336 and a
// fall over the last 1120.
void click(std::vector<int16_t>& out, int ms, double lo, double hi, double gain) {
    const int n = kPingRate * ms / 1000;
    const int rise = kPingRate * ms / 10000;
    const int fall = kPingRate * ms / 3000;
    // The seed depends only on the length, so the same arguments give the same samples each time.
    // The generator relies on unsigned 32-bit wraparound.
    uint32_t x = static_cast<uint32_t>(ms) * 17u + 42405u;
    const double ka = 1.0 - std::exp(-6.28318 * hi / kPingRate);
    const double kb = 1.0 - std::exp(-6.28318 * lo / kPingRate);
    double a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        const double noise = (static_cast<double>((x >> 9) % 2001) - 1000.0) / 1000.0;
        // a follows the noise up to about hi and b only up to about lo, so a - b keeps the band
        // between them.
        a += (noise - a) * ka;
        b += (noise - b) * kb;
        double env = 1.0;
        if (i < rise)
            env = static_cast<double>(i) / rise;
        else if (i >= n - fall)
            env = static_cast<double>(n - i) / fall;
        // The clamp comes before the scaling and bounds the result to 28000 either way, so a large
        // gain cannot overflow the 16-bit cast.
        out.push_back(static_cast<int16_t>(std::trunc(std::clamp((a - b) * env * gain, -1.0, 1.0) * 28000.0)));
    }
    out.insert(out.end(), kPingRate / 8, 0);
}

// RIFF wants the low byte first; splitting by shifts gives that on any host byte order.
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<int16_t> pingSamples(const std::string& kind) {
    std::vector<int16_t> out;
    // "full" is the thud followed by a longer click, "boom" the thud alone, and any other kind,
    // empty included, the short click alone.
    if (kind == "boom" || kind == "full") thud(out);
    if (kind == "full")
        click(out, 90, 1800, 4500, 0.85);
    else if (kind != "boom")
        click(out, 70, 2000, 4800, 0.9);
    return out;
}

std::string pingWav(const std::vector<int16_t>& samples) {
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // data. The "boom" ping has 14000 samples, hence 28000 data bytes and 28036 here.
    put32(s, data + 36);
    s += "WAVEfmt ";
    // The format chunk in its fixed order: 16 bytes long, PCM, one channel, sample rate, bytes per
    // second, bytes per frame, bits per sample. A change to stereo or another depth must alter the
    // dependent fields and the data size together.
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    put32(s, kPingRate);
    put32(s, kPingRate * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, data);
    for (int16_t v : samples) put16(s, static_cast<uint16_t>(v));
    return s;
}

// The player takes a path, so the sound has to be fully on disk before it is started. The file
// name is fixed, and each ping replaces the one before.
void playPing(App& app, const std::string& kind) {
    const std::string wav = pingWav(pingSamples(kind));
    const std::string path = app.dataFile("rgw-ping.wav");
    const auto err = platform::writeFileAtomic(app.pc.files, path, wav);
    if (err != platform::FileError::None) {
        app.notices.issue("Could not write the ping (" + std::string(platform::fileErrorText(err)) + ").");
        return;
    }
    if (!app.pc.audio.playSoundFile(path)) {
        app.notices.issue("Windows could not play the ping.");
        return;
    }
    app.notices.done("Ping: " + (kind.empty() ? std::string("steps") : kind) + " \u2014 listen through the mix.");
}

}  // namespace rgw::mix
