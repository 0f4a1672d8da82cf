#include "persistence/store_records.hpp"

#include <cstdio>
#include <sstream>

#include "common/text.hpp"

namespace rgw {

namespace {

void readSetLine(Settings& s, const std::string& rest) {
    std::istringstream in(rest);
    auto b = [&](bool& f) {
        int v;
        if (in >> v) f = v != 0;
    };
    auto fl = [&](float& f) {
        float v;
        if (in >> v) f = v;
    };
    b(s.dryRun), b(s.confirmClean), b(s.clearLogOnAction), b(s.rgbFadeEnabled), fl(s.rgbFadeSpeed);
    b(s.liveStats), b(s.autoRestorePoint), b(s.explainMode), b(s.gameLock), b(s.toasts), b(s.firstRunDone);
    b(s.scheduleOn);
    int hour;
    if (in >> hour) s.scheduleHour = hour;
    b(s.scanChrome), b(s.scanEdge), b(s.scanBrave), b(s.scanFirefox);
    fl(s.accentR), fl(s.accentG), fl(s.accentB);
    b(s.scanOperaGX), b(s.familyMode);
}

// Splits "name=value" after the section word; false without an "=".
bool nameValue(const std::string& rest, std::string& name, std::string& value) {
    const size_t eq = rest.find('=');
    if (eq == std::string::npos) return false;
    name = rest.substr(0, eq);
    value = rest.substr(eq + 1);
    return true;
}

}  // namespace

std::string fileText(std::string_view text, const AnsiToUtf8& ansi) {
    if (isValidUtf8(text)) return std::string(text);
    // The converter is outside code: what it gives is made valid too.
    return validUtf8(ansi ? ansi(text) : std::string(text));
}

std::optional<AudioProfile> audioProfileFrom(std::string_view record) {
    const auto f = split(record, '\t');
    if (f.size() < 8) return std::nullopt;
    AudioProfile p;
    p.id = f[0], p.name = f[1], p.game = f[2], p.style = f[3];
    p.loudness = f[4] == "1", p.sonic = f[5] == "1", p.raw = f[6] == "1";
    p.duck = static_cast<int>(leadingInt(f[7]));
    return p;
}

std::optional<StoreRecords> parseStoreText(const std::string& text, const Settings& base, const AnsiToUtf8& ansi) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.size() < 4 || !startsWith(line, "RGW1")) return std::nullopt;

    StoreRecords r;
    r.settings = base;
    Settings& s = r.settings;
    s.whitelist.clear();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line an older version wrote in the ANSI code page is taken as such.
        line = fileText(line, ansi);
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const std::string word = line.substr(0, sp);
        const std::string rest = line.substr(sp + 1);
        if (word == "set") {
            readSetLine(s, rest);
        } else if (word == "sched") {
            r.lastScheduledRun = leadingInt(rest);
        } else if (word == "white") {
            s.whitelist.push_back(rest);
        } else if (word == "week") {
            long long t = 0;
            unsigned long long b = 0;
            std::sscanf(rest.c_str(), "%lld %llu", &t, &b);
            r.history.push_back({t, b});
        } else if (word == "health") {
            long long t = 0;
            int ram = 0, disk = 0, ping = 0;
            std::sscanf(rest.c_str(), "%lld %d %d %d", &t, &ram, &disk, &ping);
            r.health.push_back({t, ram, disk, ping});
        } else if (word == "tune") {
            r.autoTune.insert(rest);
        } else if (word == "game") {
            auto f = split(rest, '\t');
            f.resize(5);
            // No duplicate test: the store holds what the library held.
            if (!f[0].empty() && !f[1].empty() && r.library.size() < GamesState::kMaxGames)
                r.library.push_back({f[0], f[1], f[2], "", f[3], f[4]});
        } else if (word == "audio") {
            if (auto p = audioProfileFrom(rest)) r.profiles.push_back(std::move(*p));
        } else if (word == "rpc") {
            s.rpc = leadingInt(rest) != 0;
        } else if (word == "tray") {
            s.trayClose = leadingInt(rest) != 0;
        } else if (word == "duser") {
            auto f = split(rest, '\t');
            f.resize(4);
            r.linked = f[0] == "1" && !f[1].empty();
            r.linkName = r.linked ? f[1] : "";
            r.linkId = r.linked ? f[2] : "";
            r.linkAvatar = r.linked ? f[3] : "";
        } else if (word == "snap" || word == "junk") {
            std::string name, value;
            if (!nameValue(rest, name, value)) continue;
            (word == "snap" ? r.tuneSnapshot : r.junkUndo)[name] = value;
        }
    }
    if (r.health.size() > kMaxHealthSamples) r.health.erase(r.health.begin(), r.health.end() - kMaxHealthSamples);
    return r;
}

}  // namespace rgw
