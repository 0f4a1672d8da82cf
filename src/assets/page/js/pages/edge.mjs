// Edge: the before-you-queue tools, match facts and the small tool cards.
import { esc, visible } from "../util.mjs";
import { PRESET_GAMES } from "../games.mjs";
import { devicesOf, chosenDevice } from "../audio.mjs";
import { pageHead, goButton, grid, button, select, textInput } from "../widgets.mjs";
import { lineChart, agoText } from "../charts.mjs";
import { sizeText } from "./clean.mjs";

const HIGH = /steam|epic|battle\.?net|origin|ea ?app|ubisoft|uplay|riot|launcher|discord|teams|skype|slack|spotify|razer|synapse|icue|corsair|logi|g ?hub|armou?ry|aura|rgb|msi|nzxt|steelseries|onedrive|dropbox|google ?drive|icloud|sync/i;
const LOW = /security|defender|antivirus|windows|microsoft|update|runtime|\.net|vc ?redist|realtek|audio driver/i;

// Impact of a startup entry on boot time.
export function impactOf(name) {
  if (HIGH.test(name)) return "High";
  if (LOW.test(name)) return "Low";
  return "Normal";
}

export function checklistCount(checks) {
  const passed = checks.filter((c) => c.ok).length;
  return `${passed}/${checks.length || 8}`;
}

export function matchLine(e) {
  if (!e.matchName) return "No game running. FPS needs Afterburner / RTSS.";
  const fps = e.matchFps ? `${e.matchFps} fps` : "FPS needs RTSS";
  return `${e.matchName} · ${fps} · ${e.matchRam || "—"} · CPU ${e.matchCpu || 0}%`;
}

function okMark(ok) {
  return `<span class="dot ${ok ? "dot-good" : "dot-bad"}" role="img" aria-label="${ok ? "ok" : "not ok"}"></span>`;
}

function rows(list, render, none) {
  return list.length ? `<div class="table">${list.map(render).join("")}</div>` : `<div class="empty-line">${esc(none)}</div>`;
}

function toolBox(title, body, buttons, cls = "") {
  return `<div class="card edge-card ${cls}"><h2 class="card-title">${esc(title)}</h2>${body}<div class="btn-row">${buttons}</div></div>`;
}

export function deviceSelectors(S) {
  const play = devicesOf(S.edge, false).map((d) => ({ value: d.id, label: d.name }));
  const mic = devicesOf(S.edge, true).map((d) => ({ value: d.id, label: d.name }));
  const none = [{ value: "", label: "No devices read yet" }];
  return `<div class="form-row">${select("devPlay", play.length ? play : none, chosenDevice(S, false), "device", "Playback")}${select("devMic", mic.length ? mic : none, chosenDevice(S, true), "device", "Microphone")}</div>`;
}

// The shader card's total: the sum of its rows, so the two always agree.
export function shaderTotal(rows) {
  return sizeText(rows.reduce((sum, r) => sum + (Number(r.bytes) || 0), 0));
}

export function healthSeries(samples) {
  return {
    ram: samples.map((s) => Number(s.ram) || 0),
    disk: samples.map((s) => Number(s.disk) || 0),
    // No reply is no reading: a gap in the line, not 0 ms.
    ping: samples.map((s) => (Number(s.ping) > 0 ? Number(s.ping) : null)),
  };
}

// The week's samples as three charts, from the first sample's age to the last's.
function healthCharts(samples, hs, now = Date.now() / 1000) {
  const span = { from: agoText(now - Number(samples[0]?.t || now)), to: now - Number(samples.at(-1)?.t || now) < 90 ? "now" : agoText(now - Number(samples.at(-1).t)) };
  return `<div class="sparks">${lineChart(hs.ram, { label: "RAM in use", unit: "%", ...span })}${lineChart(hs.disk, { label: "C: used", unit: "%", tone: "warn", ...span })}${lineChart(hs.ping, { label: "Ping", unit: " ms", max: 60, tone: "good", ...span })}</div>`;
}

export function edgePage(S) {
  const e = S.edge;
  const game = S.pendingGame || "cod";
  const checklist = `<div class="card checklist"><div class="card-head"><h2 class="card-title">Queue checklist</h2><span class="count">${checklistCount(e.checks)}</span></div>
${rows(e.checks, (c) => `<div class="row">${okMark(c.ok)}<span class="grow"><span class="row-title">${esc(c.name)}</span><span class="row-sub">${esc(c.detail)}</span></span></div>`, "Open Edge or press Re-check to run the checklist.")}
<div class="btn-row">${goButton("Re-check", "queueCheck")}</div></div>`;
  const facts = `<div class="card facts"><h2 class="card-title">Right now</h2>
<div class="fact"><div class="metric-label">Latency score</div><div class="metric-value">${esc(e.latScore)}<span class="unit">/100</span></div><div class="muted small">Queue ping ${e.queuePing ? esc(e.queuePing) + " ms" : "not run"}</div></div>
<div class="fact"><div class="metric-label">In match</div><div class="fact-text">${esc(matchLine(e))}</div></div>
<div class="fact"><div class="metric-label">GPU driver</div><div class="fact-text">${esc([e.drvKind, e.drvAge, e.drvVer].filter(Boolean).join(" · ") || "Not read yet")}</div></div></div>`;
  const actionBar = `<div class="card action-bar">${select("pendingGame", PRESET_GAMES.map((g) => ({ value: g.id, label: g.name })), game, "pendingGame", "Game")}
<div class="btn-row">${goButton("I'm about to queue", "preQueue", "btn-primary")}${goButton("Rollback", "rollback")}${goButton("Undo", "undo")}${goButton(e.streamer ? "End streamer" : "Streamer mode", "streamer")}${goButton("Copy DNA", "dna")}</div></div>`;
  const overlays = toolBox("Overlay radar", rows(e.overlays, (o) => `<div class="row"><span class="grow"><span class="row-title">${esc(o.name)}</span><span class="row-sub">${esc(o.note || o.exe)}</span></span><span class="tag ${o.on ? "tag-bad" : ""}">${o.on ? "RUNNING" : "off"}</span></div>`, "No overlays scanned yet."), goButton("Scan", "overlayScan") + goButton("Close running", "closeOverlays"));
  const shaders = toolBox("Shader cache", `<p class="muted small">${esc(shaderTotal(e.shaders))} in caches</p>` + rows(e.shaders, (s) => `<div class="row"><span class="grow">${esc(s.name)}</span><span class="mono">${esc(s.size)}</span></div>`, "No shader caches measured yet."), goButton("Scan", "shaderScan") + goButton("Clear", "shaderClear"));
  const latency = toolBox("Latency kit", rows(e.lat, (l) => `<div class="row">${okMark(l.ok)}<span class="grow"><span class="row-title">${esc(l.name)}</span><span class="row-sub">${esc(l.detail)}</span></span></div>`, "Score your latency settings first."), goButton("Score", "latencyScan") + goButton("Apply kit", "latencyApply"));
  const vault = toolBox("Config vault", rows(e.vault, (v) => `<div class="row"><span class="grow"><span class="row-title row-title-wrap">${esc(v.name)}</span><span class="row-sub">${esc(v.have ? "saved" + (v.when ? " · " + v.when : "") : "empty")}</span></span>${button("Backup", "vault", "vaultBackup:" + v.id, "btn-ghost btn-sm")}${button("Restore", "vault", "vaultRestore:" + v.id, "btn-ghost btn-sm")}${v.aside ? button("Take back", "vault", "vaultTakeBack:" + v.id, "btn-ghost btn-sm") : ""}</div>`, "No game configs found yet."), "");
  const routes = toolBox("Route to the game", rows(e.routes, (r) => `<div class="row">${okMark(r.ok)}<span class="grow"><span class="row-title">${esc(r.name)}</span><span class="row-sub">${esc(r.detail || r.host)}</span></span><span class="mono">${r.ok ? esc(r.ms) + " ms" : "—"}</span></div>`, "Ping the game servers to see your route."), goButton("Ping servers", "routes"));
  const code = toolBox("Tune share code", `<div class="code-box mono">${esc(e.code || "RGW-ALL-0000")}</div><div class="form-row">${textInput("tuneCode", S, "RGW-COD-XXXX", "Paste a code")}</div>`, goButton("Copy", "copyCode") + goButton("Import", "importTune"));
  const swap = toolBox("Audio swap", deviceSelectors(S), goButton("Apply devices", "setAudio"));
  const junk = toolBox("Windows 11 debloat", rows(e.junk, (j) => `<div class="row"><span class="grow"><span class="row-title">${esc(j.name)}</span><span class="row-sub">${esc(j.detail)}</span></span><span class="tag ${j.bad ? "tag-warn" : "tag-good"}">${j.bad ? "on" : "clean"}</span></div>`, "Scan to see what Windows 11 turned on."), goButton("Scan", "junkScan") + goButton("Debloat", "junkApply") + goButton("Restore defaults", "junkRestore"));
  const hs = healthSeries(e.health);
  const health = toolBox("Health week", e.health.length < 2 ? `<div class="empty-line">Collecting samples...</div>` : healthCharts(e.health, hs), "");
  const boot = toolBox("Boot story", `<p class="muted small">${esc(e.boot || "Boot time not read yet.")}</p>` + rows(e.starts, (s) => { const imp = impactOf(s.name); return `<div class="row"><span class="grow"><span class="row-title">${esc(visible(s.name))}</span><span class="row-sub">${esc(visible(s.extra))}</span></span><span class="tag impact-${imp.toLowerCase()}">${imp}</span></div>`; }, "Run the boot story to list startup apps."), goButton("Boot story", "bootStory"));
  const snaps = toolBox("Snapshots", rows([...e.snaps].reverse(), (s) => `<div class="row"><span class="mono dim">${esc(s.when)}</span><span class="grow ellipsis">${esc(s.note)}</span><span class="mono">RAM ${esc(s.ram)}%</span></div>`, "Snapshots appear after the pre-queue ritual."), "");
  return [
    pageHead("Edge", "Everything for the minute before you queue."),
    actionBar,
    grid([checklist, facts], "grid-2"),
    grid([overlays, shaders, latency, vault, routes, code, swap, junk, health, boot, snaps], "grid-edge"),
  ].join("");
}
