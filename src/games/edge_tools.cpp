// The latency score and kit, the pre-queue ritual, streamer mode, the queue
// checklist, server routes, PC DNA, the boot story, the health history and
// the Edge refresh.
#include "games/edge_tools.hpp"

#include <sstream>

#include "audio/audio_devices.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "games/edge_text.hpp"
#include "games/tune_snapshot.hpp"
#include "games/tunes.hpp"
#include "persistence/store_file.hpp"
#include "persistence/store_records.hpp"
#include "services/clipboard.hpp"
#include "services/command_runner.hpp"
#include "services/power_plan.hpp"
#include "systools/systools.hpp"

namespace rgw::edge {

using platform::Hive;
using platform::RegValue;

namespace {

constexpr uint64_t kShaderLimit = 8ull << 30;

std::string usbQuery(const std::string& guid) {
    std::string line = "powercfg /query ";
    line.append(guid).append(" ").append(kUsbSubgroup).append(" ").append(kUsbSuspendSetting);
    return line;
}

std::string usbWrite(const std::string& scheme, int index) {
    std::string line = "powercfg -setacvalueindex ";
    line.append(scheme).append(" ").append(kUsbSubgroup).append(" ").append(kUsbSuspendSetting);
    line.append(" ").append(std::to_string(index)).append(" >nul 2>&1");
    return line;
}

constexpr const char* kApplyScheme = "powercfg -setactive SCHEME_CURRENT >nul 2>&1";

// USB selective suspend off on the active plan, its value recorded first;
// a value that cannot be read is not changed, as it could not be put back.
void usbSuspendOff(App& app) {
    const std::string guid = TuneSnapshot::schemeGuidIn(CommandRunner::capture(app, "powercfg /getactivescheme"));
    const auto index = guid.empty() ? std::nullopt : powerSettingAcIndex(CommandRunner::capture(app, usbQuery(guid)));
    if (!index) {
        app.notices.notice("USB selective suspend left as it is: its current setting could not be read.");
        return;
    }
    TuneSnapshot::recordText(app, kUsbSuspendRecord, guid + " " + std::to_string(*index));
    const int code = CommandRunner::run(app, usbWrite("SCHEME_CURRENT", 0), nullptr);
    CommandRunner::run(app, kApplyScheme, nullptr);
    if (code == 0)
        app.notices.done("USB selective suspend off (AC).");
    else
        app.notices.issue(format("USB selective suspend could not be changed (powercfg exit code %d).", code));
}

int currentPing(App& app) {
    int p = 0;
    {
        std::lock_guard lock(app.edge.lock);
        p = app.edge.queuePing;
    }
    return p != 0 ? p : app.systools.lastPingMs.load();
}

}  // namespace

bool restoreUsbSuspend(App& app, const std::string& record) {
    const auto parts = split(record, ' ');
    if (parts.size() != 2 || !TuneSnapshot::isSchemeGuid(parts[0]) || parts[1].empty() || parts[1].size() > 5 ||
        parts[1].find_first_not_of("0123456789") != std::string::npos)
        return true;  // nothing that could be written back
    const int code = CommandRunner::run(app, usbWrite(parts[0], static_cast<int>(leadingInt(parts[1]))), nullptr);
    CommandRunner::run(app, kApplyScheme, nullptr);
    return code == 0;
}

// ---- latency score and kit ----------------------------------------------------------

int latencyScore(App& app) {
    const TuneState s = readTuneState(app);
    LatencyInputs in;
    // Unreadable values take the table's defaults.
    in.mouseOff = s.mouseSpeed.value_or(1) == 0;
    in.dvrOff = s.dvr.value_or(1) == 0;
    in.hags = s.hags.value_or(0) == 2;
    in.highPower = s.powerClass == "high";
    in.gameMode = s.gameMode.value_or(0) != 0;
    in.timer = s.timer;
    std::vector<EdgeState::Check> rows = {
        {"Mouse acceleration", in.mouseOff ? "Off" : "On \u2014 adds 1:1 delay", in.mouseOff},
        {"Xbox Game DVR", in.dvrOff ? "Off" : "Capturing \u2014 extra lag", in.dvrOff},
        {"GPU scheduling (HAGS)", in.hags ? "On" : "Off / unknown", in.hags},
        {"Power plan", in.highPower ? "High performance" : "Not High performance", in.highPower},
        {"Windows Game Mode", in.gameMode ? "On" : "Off", in.gameMode},
        {"1ms timer", in.timer ? "Held at 1ms" : "Default (~15ms)", in.timer},
    };
    const int score = latencyScoreOf(in);
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.lat = std::move(rows);
        app.edge.latScore = score;
    }
    app.notices.done("Latency score " + std::to_string(score) + " / 100.");
    return score;
}

void latencyKit(App& app) {
    auto& reg = app.pc.registry;
    bool saved = false;
    {
        auto hold = TuneSnapshot::lockChange(app);
        saved = takeTuneSnapshot(app, {{Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold1"},
                                       {Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold2"},
                                       {Hive::CurrentUser, kGameConfigKey, "GameDVR_Enabled"}});
        if (reg.keyExists(Hive::CurrentUser, tunes::kMouseKey)) {
            bool ok = true;
            for (const char* name : {"MouseSpeed", "MouseThreshold1", "MouseThreshold2"})
                ok = reg.set(Hive::CurrentUser, tunes::kMouseKey, name, RegValue::str("0")) && ok;
            if (ok)
                app.notices.done("Mouse acceleration off.");
            else
                app.notices.issue("Mouse acceleration could not be turned off (registry write refused).");
        }
        reg.set(Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled", RegValue::dword(0));
        reg.set(Hive::CurrentUser, kGameConfigKey, "GameDVR_Enabled", RegValue::dword(0));
        tunes::enableGameMode(app);
        tunes::enableHags(app);
        systools::setHighPerformance(app);
        holdTimer(app);
        usbSuspendOff(app);
    }
    latencyScore(app);
    app.notices.done("Latency kit applied. Undo / Rollback restores the snapshot.");
    if (!saved) TuneSnapshot::reportUnsaved(app);
}

// ---- queue checklist -----------------------------------------------------------------

void queueChecklist(App& app) {
    const TuneState s = readTuneState(app);
    const int ping = currentPing(app);
    const std::string game = tunes::selectedGame(app);
    std::vector<EdgeState::Readiness> rows;
    std::lock_guard lock(app.edge.lock);
    const auto& e = app.edge;
    int extras = 0;
    for (const auto& o : e.overlays)
        if (o.on && !iequals(o.exe, "Discord.exe")) ++extras;
    uint64_t shaderBytes = 0;
    for (const auto& sh : e.shaders) shaderBytes += sh.bytes;
    bool backedUp = false;
    for (const auto& v : e.vault) backedUp = backedUp || (v.have && (game.empty() || v.id == game));
    const int mouse = s.mouseOpen ? s.mouseSpeed.value_or(0) : 1;
    const bool dvrOn = s.dvr.value_or(1) != 0;
    const bool hags = s.hags.value_or(0) == 2;
    rows.push_back(
        {"ping", "Ping", ping == 0 ? std::string("not run") : std::to_string(ping) + " ms", ping >= 1 && ping <= 79});
    rows.push_back({"ov", "Overlays", extras ? std::to_string(extras) + " extras" : std::string("clean"), extras == 0});
    rows.push_back(
        {"pwr", "Power plan", s.powerClass == "high" ? "High performance" : "not High", s.powerClass == "high"});
    rows.push_back({"mouse", "Mouse accel", mouse != 0 ? "On" : "Off", mouse == 0});
    rows.push_back({"dvr", "Game DVR", dvrOn ? "On" : "Off", !dvrOn});
    rows.push_back({"hags", "HAGS", hags ? "On" : "Off", hags});
    rows.push_back({"sh", "Shaders", formatSize(shaderBytes), shaderBytes < kShaderLimit});
    rows.push_back({"vault", "Config vault", backedUp ? "backed up" : "no backup", backedUp});
    int good = 0;
    for (const auto& r : rows) good += r.ok;
    const std::string line = "Queue checklist " + std::to_string(good) + "/" + std::to_string(rows.size());
    app.edge.checks = std::move(rows);
    app.notices.plain(line);
}

// ---- server routes -------------------------------------------------------------------

void pingRoutes(App& app) {
    std::vector<EdgeState::Route> rows;
    for (const auto& t : kRouteTargets) {
        const PingResult r = parsePing(CommandRunner::capture(app, std::string("ping -n 2 -w 800 ") + t.target));
        EdgeState::Route row;
        row.name = t.name;
        row.host = t.target;
        row.ms = r.ms;
        row.ok = r.ms > 0 && r.loss < 50;
        row.detail = r.ms > 0 ? format("%d ms  %d%% loss", r.ms, r.loss) : format("no reply  %d%% loss", r.loss);
        rows.push_back(row);
        {
            std::lock_guard lock(app.edge.lock);
            app.edge.routes = rows;
        }
        if (row.ok)
            app.notices.done(row.name + " " + row.detail);
        else
            app.notices.notice(row.name + " " + row.detail);
    }
}

// ---- PC DNA --------------------------------------------------------------------------

void pcDna(App& app) {
    systools::refreshSnapshot(app);
    systools::readGpuName(app);
    const SystemFacts f = app.sys.facts();
    std::ostringstream mbps;
    mbps << app.systools.speedMbps.load();
    int score = 0;
    {
        std::lock_guard lock(app.edge.lock);
        score = app.edge.latScore;
    }
    const auto t = app.pc.clock.localNow();
    std::string text = "RGW DNA  v" + versionText() + "\n";
    text += f.computerName + "\n";
    text += "GPU  " + f.gpuName + "\n";
    text += "RAM  " + std::to_string(f.ramLoad) + "% used  " + formatSize(f.availPhys) + " free\n";
    text += "C:   " + formatSize(f.diskFree) + " free of " + formatSize(f.diskTotal) + "\n";
    text += "Ping " + systools::pingShown(app.systools.lastPingMs.load()) + "   DL " + mbps.str() + " Mbps\n";
    text += "Latency score " + std::to_string(score) + "/100\n";
    text += f.powerLine + "\n";
    text += format("%02d:%02d:%02d", t.hour, t.minute, t.second);
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.dna = text;
    }
    systools::copyToClipboard(app, text);
    app.notices.done("PC DNA copied. Paste in Discord.");
}

void copyDna(App& app) {
    std::string text;
    {
        std::lock_guard lock(app.edge.lock);
        text = app.edge.dna;
    }
    if (text.empty()) {
        pcDna(app);
        return;
    }
    systools::copyToClipboard(app, text);
}

// ---- health history ------------------------------------------------------------------

bool healthSample(App& app) {
    const uint32_t now = app.pc.clock.tickMs();
    {
        std::lock_guard lock(app.edge.lock);
        if (app.edge.healthTaken && now - app.edge.healthTick < kHealthEveryMs) return false;
        app.edge.healthTaken = true;
        app.edge.healthTick = now;
    }
    const auto disk = app.pc.files.diskSpace("C:\\");
    int used = 0;
    if (disk && disk->total > 0) used = static_cast<int>(100 - static_cast<double>(disk->free) * 100 / disk->total);
    HealthSample h;
    h.time = app.pc.clock.unixNow();
    h.ram = static_cast<int>(app.pc.system.memory().loadPercent);
    h.disk = used < 0 ? 0 : used;
    h.ping = currentPing(app);
    {
        std::lock_guard lock(app.store.lock);
        auto& list = app.store.health;
        list.push_back(h);
        if (list.size() > kMaxHealthSamples) list.erase(list.begin(), list.end() - kMaxHealthSamples);
    }
    StoreFile::save(app);
    return true;
}

}  // namespace rgw::edge
