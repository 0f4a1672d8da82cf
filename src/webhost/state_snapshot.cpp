#include "webhost/state_snapshot.hpp"

#include <atomic>
#include <chrono>

#include "audio/audio_profiles.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "core/page_host.hpp"
#include "systools/network_tools.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/json_writer.hpp"

namespace rgw {

namespace {

template <class T>
std::vector<T> copyUnder(std::mutex& m, const std::vector<T>& v) {
    std::lock_guard lock(m);
    return v;
}

void writeDiscord(JsonWriter& w, App& app) {
    auto& d = app.discord;
    std::string configPath;
    {
        std::lock_guard lock(d.configLock);
        configPath = d.configPath;
    }
    std::lock_guard lock(d.cardLock);
    w.beginObject("discord");
    w.boolean("ok", d.ok).str("name", d.name.empty() ? "Quillhaven" : d.name);
    w.integer("online", d.online).integer("members", d.members);
    w.str("invite", d.invite.empty() ? kCommunityInvite : d.invite);
    w.str("icon", d.icon).str("banner", d.banner).str("desc", d.desc);
    w.beginArray("people");
    for (const auto& p : d.people)
        w.beginObject()
            .str("name", p.name)
            .str("status", p.status.empty() ? "online" : p.status)
            .str("avatar", p.avatar)
            .end();
    w.end().beginArray("channels");
    for (const auto& c : d.channels) w.str({}, c);
    w.end();
    w.boolean("linked", d.linked).str("linkName", d.linkName).str("linkId", d.linkId).str("linkAvatar", d.linkAvatar);
    w.boolean("linkReady", d.linkReady).str("linkConfig", configPath).boolean("linkWaiting", d.linkWaiting);
    w.end();
}

void writeEdge(JsonWriter& w, App& app) {
    auto& e = app.edge;
    const auto snaps = app.snaps.list();
    std::vector<HealthSample> health;
    {
        std::lock_guard lock(app.store.lock);
        health = app.store.health;
    }
    const std::string hw = app.sys.facts().powerLine;
    std::lock_guard lock(e.lock);
    w.beginObject("edge");
    w.integer("undo", app.systools.undoCount).boolean("focus", app.systools.focusOn).boolean("streamer", e.streamer);
    w.str("recap", e.recap).str("boot", e.boot).str("hw", hw).str("verdict", systools::networkVerdict(app));
    w.str("receipt", e.receipt).str("dna", e.dna).integer("latScore", e.latScore).integer("queuePing", e.queuePing);
    w.beginArray("overlays");
    for (const auto& o : e.overlays)
        w.beginObject().str("name", o.name).str("exe", o.exe).str("note", o.note).boolean("on", o.on).end();
    w.end().beginArray("shaders");
    for (const auto& s : e.shaders)
        w.beginObject().str("name", s.name).size("size", s.bytes).uinteger("bytes", s.bytes).end();
    w.end().beginArray("vault");
    for (const auto& v : e.vault)
        w.beginObject()
            .str("id", v.id)
            .str("name", v.name)
            .boolean("have", v.have)
            .str("when", v.when)
            .boolean("aside", v.aside)
            .end();
    w.end().beginArray("lat");
    for (const auto& c : e.lat) w.beginObject().str("name", c.name).str("detail", c.detail).boolean("ok", c.ok).end();
    w.end().beginArray("starts");
    for (const auto& s : e.starts) w.beginObject().str("name", s.name).str("extra", s.extra).boolean("on", s.on).end();
    w.end().beginArray("snaps");
    for (const auto& s : snaps)
        w.beginObject().str("when", s.when).str("note", s.label).uinteger("ram", s.ramPercent).end();
    w.end().beginArray("checks");
    for (const auto& c : e.checks)
        w.beginObject().str("id", c.id).str("name", c.name).str("detail", c.detail).boolean("ok", c.ok).end();
    w.end().beginArray("routes");
    for (const auto& r : e.routes)
        w.beginObject()
            .str("name", r.name)
            .str("host", r.host)
            .str("detail", r.detail)
            .integer("ms", r.ms)
            .boolean("ok", r.ok)
            .end();
    w.end().beginArray("audio");
    for (const auto& d : copyUnder(app.audio.lock, app.audio.devices))
        w.beginObject().str("id", d.id).str("name", d.name).boolean("rec", d.capture).boolean("def", d.isDefault).end();
    w.end().beginArray("junk");
    for (const auto& j : e.junk)
        w.beginObject().str("id", j.id).str("name", j.name).str("detail", j.detail).boolean("bad", j.bad).end();
    w.end().beginArray("health");
    for (const auto& h : health)
        w.beginObject()
            .integer("t", h.time)
            .integer("ram", h.ram)
            .integer("disk", h.disk)
            .integer("ping", h.ping)
            .end();
    w.end();
    w.str("code", e.code)
        .str("drvName", e.drvName)
        .str("drvVer", e.drvVer)
        .str("drvKind", e.drvKind)
        .str("drvAge", e.drvAge);
    w.str("matchName", e.matchName)
        .str("matchRam", e.matchRam)
        .integer("matchFps", e.matchFps)
        .integer("matchCpu", e.matchCpu);
    w.integer("shaderGb", e.shaderGb);
    w.end();
}

void writeAudio(JsonWriter& w, App& app) {
    auto& a = app.audio;
    const bool admin = app.sys.facts().admin;
    std::lock_guard lock(a.lock);
    w.beginObject("audioFx");
    w.str("preset", a.preset).boolean("loudness", a.loudness).boolean("sonic", a.sonic).boolean("raw", a.raw);
    w.integer("duck", a.duck).boolean("admin", admin).str("play", a.play).str("mic", a.mic);
    w.str("game", a.game).str("style", a.style).boolean("abDry", a.abDry);
    w.boolean("apo", a.apo.installed).boolean("art", a.apo.otherStack).boolean("hook", a.apo.hooked);
    w.str("note", a.apo.note).str("share", a.share);
    w.beginArray("profiles");
    for (const auto& p : a.profiles)
        w.beginObject()
            .str("id", p.id)
            .str("name", p.name)
            .str("game", p.game)
            .str("style", p.style)
            .boolean("loudness", p.loudness)
            .boolean("sonic", p.sonic)
            .boolean("raw", p.raw)
            .integer("duck", p.duck)
            .str("code", profiles::shareCodeOf(p))
            .end();
    w.end().end();
}

}  // namespace

std::string buildState(App& app) {
    const SystemFacts s = app.sys.facts();
    JsonWriter w;
    w.beginObject();
    w.str("type", "state").str("ver", versionText());
    const UpdateOffer offer = app.update.offer();
    w.boolean("updateAvail", offer.pending).str("updateUrl", offer.url).str("updateMsg", offer.message);
    w.integer("ram", s.ramLoad).size("disk", s.diskFree).boolean("admin", s.admin).boolean("reboot", s.rebootPending);
    w.str("gpu", s.gpuName).str("host", s.computerName);
    w.beginObject("tunes");
    {
        std::lock_guard lock(app.games.tuneLock);
        for (const auto& id : app.games.autoTune) w.boolean(id, true);
    }
    w.end();
    std::string status;
    bool stale = false;
    std::vector<CleanRow> rows;
    std::vector<StorageFolder> folders;
    {
        std::lock_guard lock(app.clean.lock);
        status = app.clean.status;
        stale = app.clean.stale;
        rows = app.clean.rows;
        folders = app.clean.folders;
    }
    // While a task runs, the status is its newest line.
    const RunningTask task = app.tasks.running();
    const bool busy = app.tasks.busy();
    if (busy && !task.step.empty()) status = task.step;
    w.str("status", status).integer("diskPct", s.diskUsedPercent()).size("diskTotal", s.diskTotal);
    w.boolean("busy", busy).str("task", task.cmd).str("taskLabel", task.label).str("taskStep", busy ? task.step : "");
    const auto elapsed =
        task.cmd.empty()
            ? std::chrono::seconds(0)
            : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - task.started);
    w.integer("taskSecs", elapsed.count()).uinteger("taskDone", task.done).uinteger("taskTotal", task.total);
    w.str("pubIp", systools::publicIpText(app))
        .integer("speedPing", app.systools.lastPingMs)
        .number("speedDl", app.systools.speedMbps);
    writeDiscord(w, app);

    w.beginArray("installed");
    {
        std::lock_guard lock(app.games.libraryLock);
        // The whole list, so hand-added games (kept last) always reach the page.
        for (const auto& g : app.games.library) {
            w.beginObject()
                .str("id", g.id)
                .str("name", g.name)
                .str("cover", g.cover)
                .str("icon", g.icon)
                .str("path", g.path)
                .end();
        }
    }
    w.end();

    std::vector<ProcessRow> procs;
    std::vector<NetAdapter> adapters;
    {
        std::lock_guard lock(app.systools.lock);
        procs = app.systools.processes;
        adapters = app.systools.adapters;
    }
    if (!adapters.empty()) {
        const int i = app.selectedAdapterIndex;
        const auto& a = (i >= 0 && static_cast<size_t>(i) < adapters.size()) ? adapters[i] : adapters.front();
        w.str("nic", a.name).str("ipv4", a.ipv4).str("dns", a.dns).str("gw", a.gateway);
    }
    w.beginArray("scan");
    for (const auto& r : rows)
        w.beginObject()
            .str("name", r.name)
            .size("size", r.bytes)
            .str("reason", r.reason)
            .boolean("selected", r.selected)
            .str("path", r.path)
            .uinteger("bytes", r.bytes)
            .end();
    w.end().boolean("scanStale", stale).beginArray("procs");
    for (size_t i = 0; i < procs.size() && i < 12; ++i)
        w.beginObject()
            .uinteger("pid", procs[i].pid)
            .str("name", procs[i].name)
            .size("ram", procs[i].workingSet)
            .boolean("lock", procs[i].locked)
            .end();
    w.end().beginArray("folders");
    for (const auto& f : folders)
        w.beginObject().str("path", f.path).size("size", f.bytes).uinteger("bytes", f.bytes).end();
    w.end();
    writeEdge(w, app);
    writeAudio(w, app);
    w.beginArray("drives");
    for (const DriveFacts& d : s.drives) {
        const int used = static_cast<int>(static_cast<double>(d.total - d.free) * 100 / static_cast<double>(d.total));
        w.beginObject().str("letter", std::string(1, d.letter)).size("total", d.total).size("free", d.free);
        w.integer("usedPct", used).end();
    }
    w.end().beginArray("ramHist");
    for (const uint32_t v : s.ramHistory) w.uinteger({}, v);
    w.end();
    w.end();
    return w.text();
}

void pushState(App& app) {
    static std::atomic<int> building{0};
    int expected = 0;
    if (!building.compare_exchange_strong(expected, 1)) return;
    try {
        if (app.host && app.host->pageReady()) {
            const std::string text = buildState(app);
            if (!text.empty()) postJson(app, text);
        }
    } catch (...) {
        // An abandoned snapshot is retried at the next tick.
    }
    building = 0;
}

}  // namespace rgw
