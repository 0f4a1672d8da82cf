// The page state: its initial value, the page log, "last ran" texts and the merge of native messages.
import { lsGet, lsJson } from "./storage.mjs";
import { clockText, stripStamp } from "./util.mjs";

export const LOG_MAX = 120;
export const LOG_TEXT_MAX = 180;

const EDGE_LISTS = ["overlays", "shaders", "vault", "lat", "starts", "snaps", "checks", "routes", "audio", "junk", "health"];
const EDGE_INTS = ["undo", "latScore", "queuePing", "matchFps", "matchCpu", "shaderGb"];
const EDGE_TEXTS = ["recap", "boot", "hw", "verdict", "receipt", "dna", "code", "drvName", "drvVer", "drvKind", "drvAge", "matchName", "matchRam"];

export function emptyEdge() {
  const e = { focus: false, streamer: false };
  for (const k of EDGE_LISTS) e[k] = [];
  for (const k of EDGE_INTS) e[k] = 0;
  for (const k of EDGE_TEXTS) e[k] = "";
  return e;
}

// Option switches of the settings page: option name sent with setOpt, and its storage key.
export const OPTIONS = [
  { opt: "toasts", key: "rgw_toasts", label: "Enable notifications" },
  { opt: "rpc", key: "rgw_rpc", label: "Enable Discord Rich Presence" },
  { opt: "tray", key: "rgw_tray", label: "Close to tray" },
  { opt: "confirm", key: "rgw_confirm", label: "Confirm caution tools" },
  { opt: "gameLock", key: "rgw_glock", label: "Pause while gaming" },
];

export function createState(now = Date.now()) {
  const opts = {};
  for (const o of OPTIONS) opts[o.opt] = lsGet(o.key, "1") !== "0";
  const installed = lsJson("rgw_games", []);
  const last = lsJson("rgw_last", {});
  const eq = lsJson("rgw_eq", {});
  return {
    page: "overview",
    theme: lsGet("rgw_theme", "halloween"),
    bg: lsGet("rgw_bg", "spooky"),
    custom: lsGet("rgw_custom", ""),
    density: lsGet("rgw_den", "comfy"),
    lang: lsGet("rgw_lang", "en"),
    accent: lsGet("rgw_accent", ""),
    accst: lsGet("rgw_accst", "static"),
    bgop: Number(lsGet("rgw_bgop", "100")),
    bgdim: Number(lsGet("rgw_bgdim", "60")),
    bgblur: Number(lsGet("rgw_bgblur", "0")),
    bgfit: lsGet("rgw_bgfit", "cover"),
    stab: lsGet("rgw_stab", "appearance"),
    opts,
    logs: [{ time: clockText(now), kind: "inf", text: "Session ready." }],
    status: "Ready",
    pending: null,
    pal: false,
    palq: "",
    pali: 0,
    last: last && typeof last === "object" && !Array.isArray(last) ? last : {},
    pendingGame: "",
    vaultGame: "",
    // false until the first snapshot: figures show a placeholder, not 0
    snapshot: false,
    ram: 0, ramHist: [], drives: [], disk: "—", diskTotal: "—", diskPct: 0, dns: "DHCP", nic: "—", ipv4: "—", gw: "—", pubIp: "—",
    gpu: "—", host: "", admin: false, reboot: false, speedPing: 0, speedDl: 0, ver: "",
    scan: [], procs: [], folders: [],
    tunes: {}, discord: {}, edge: emptyEdge(), audioFx: {},
    installed: Array.isArray(installed) ? installed : [],
    updateAvail: false, updateUrl: "", updateMsg: "",
    spd: { run: false, ping: "—", dl: "—", pct: 0 },
    // the running task (from the snapshot, or from its "started" answer until the next one)
    busy: false, task: "", taskLabel: "",
    // its newest line, seconds run (as of taskSeenAt) and progress of countable work (total 0: none)
    taskStep: "", taskSecs: 0, taskSeenAt: 0, taskDone: 0, taskTotal: 0,
    // lines of the running task already logged from its notes, so its outcome does not repeat them
    noted: [],
    // a restore put files back since the scan: its sizes are out of date
    scanStale: false,
    // the newest answer of each ping, shown on the Latency card
    pings: {},
    // the event stream to the program: "up", "down" or "wait" (connecting)
    link: "up",
    // what the host's window offers: its own frame, and the window operations it carries out
    frame: false, winOps: ["fit", "minimize", "drag", "close"],
    logOpen: lsGet("rgw_log", "1") === "1",
    // below NARROW_PX the panel is an overlay, closed until opened from the top bar
    logOverlay: false,
    navSlim: lsGet("rgw_slim", "0") === "1",
    navFold: lsGet("rgw_fold", "").split(",").filter(Boolean),
    eq: eq && typeof eq === "object" && !Array.isArray(eq) ? eq : {},
    audioGame: "",
    devPlay: "",
    devMic: "",
    form: {},
  };
}

// Adds a line to the page log, newest first.
export function pushLog(S, text, kind = "inf", now = Date.now()) {
  let t = String(text ?? "");
  if (!t) return false;
  if (t.length > LOG_TEXT_MAX) t = t.slice(0, LOG_TEXT_MAX) + "…";
  if (S.logs.length && S.logs[0].text === t) return false;
  S.logs.unshift({ time: clockText(now), kind, text: t });
  if (S.logs.length > LOG_MAX) S.logs.length = LOG_MAX;
  S.status = t;
  return true;
}

// Lines a block of tool output may hold; the panel shows them folded.
export const BLOCK_MAX = 200;

// A grey line of a task's tool output: lines in a row from one task make one block,
// kept in their own order (oldest first) under the block's first line.
export function pushOutput(S, text, cmd, now = Date.now()) {
  const t = String(text ?? "");
  if (!t) return;
  const top = S.logs[0];
  if (top && top.cmd === cmd && Array.isArray(top.block)) {
    if (top.block.length < BLOCK_MAX) top.block.push(t);
    return;
  }
  if (pushLog(S, t, "inf", now)) Object.assign(S.logs[0], { cmd, block: [t] });
}

// "12s ago", "3m ago", "2h ago"; empty when never run.
export function lastRanText(then, now = Date.now()) {
  if (!then) return "";
  const s = Math.floor((now - then) / 1000);
  if (s < 60) return `${Math.max(1, s)}s ago`;
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  return `${Math.floor(s / 3600)}h ago`;
}

// The newest log text that is not a "started..." line.
export function lastResult(S) {
  const line = S.logs.find((l) => !l.text.endsWith(" started..."));
  return line ? line.text : "";
}

// Log and toast kinds of native notice kinds.
const KIND_OF = { done: "ok", notice: "warn", issue: "bad", plain: "inf", start: "inf" };
// Commands the page sends on its own (opening a page, ticking a box, its window coming to the front):
// they log nothing, and only a failure shows, as a toast.
export const QUIET = new Set(["edgeRefresh", "audioRefresh", "scanToggle", "setOpt", "gameTuneSet", "pageFront", "winFit", "hostCaps", "uiReady"]);
// Commands whose answer belongs on a card as well as in the log.
const PINGS = new Set(["pingCf", "pingGo"]);
// The toast of a finished task: its last Issue when it raised one, else its last word
// (a progress notice such as "SFC running." is followed by the result). A task that
// said nothing gets a neutral line: a declined box is no success.
export function outcomeToast(m) {
  const list = Array.isArray(m.notices) ? m.notices.filter((n) => n && typeof n.text === "string" && n.text && n.kind !== "plain") : [];
  const best = list.filter((n) => n.kind === "issue").at(-1) || list.at(-1);
  if (!best) return { text: `${m.label || "Task"} finished.`, kind: m.ok === false ? "bad" : "inf" };
  return { text: best.text, kind: KIND_OF[best.kind] || "inf" };
}

const TAKE_PRESENT = ["ram", "diskPct", "speedPing", "speedDl", "admin", "reboot", "busy", "updateAvail", "taskSecs", "taskDone", "taskTotal", "scanStale"];
const TAKE_TRUTHY = ["disk", "diskTotal", "dns", "nic", "ipv4", "gw", "pubIp", "gpu", "host", "status", "ver"];
const TAKE_TEXT = ["task", "taskLabel", "taskStep", "updateUrl", "updateMsg"];
// Members shown only in live fields, which refresh in place; a change of any other re-renders.
const LIVE_ONLY = new Set(["type", "ram", "ramHist", "disk", "diskPct", "diskTotal", "procs", "status", "taskStep", "taskSecs", "taskDone"]);
const LISTS = ["scan", "procs", "folders", "drives"];
// Snapshot objects and the pages that show them.
const OBJECTS = {
  tunes: ["games"],
  discord: ["help"],
  installed: ["games", "audio"],
  edge: ["edge"],
  audioFx: ["audio"],
};

// Merges one native message into the page state.
// ctx.textFocus: a text input other than the palette's has focus.
// Returns what the page must do: { render, live, log, toast, dp, gamesChanged, fit }.
export function applyMessage(S, m, ctx = {}, now = Date.now()) {
  const out = { render: false, live: false, toast: null, dp: false, gamesChanged: false, fit: null };
  if (!m || typeof m !== "object") {
    out.render = !ctx.textFocus;
    return out;
  }
  if (m.type === "dp") {
    out.dp = true;
    return out;
  }
  if (m.type === "update") {
    S.updateAvail = !!m.avail;
    S.updateUrl = m.url || "";
    S.updateMsg = m.msg || "";
    out.render = true;
    return out;
  }
  // A window operation the bridge leaves to the page, which alone knows its screen in CSS pixels.
  if (m.type === "rgwHost") {
    if (m.op === "fit") out.fit = { w: m.w, h: m.h };
    return out;
  }
  if (m.type === "rgwLink") {
    const was = S.link;
    S.link = m.up ? "up" : m.wait ? "wait" : "down";
    if (was !== S.link && was !== "wait" && S.link !== "wait") {
      const text = S.link === "up" ? "Connected to Rigwarden again." : "Rigwarden is not running. Commands are not sent until it is back.";
      pushLog(S, text, S.link === "up" ? "ok" : "bad", now);
    }
    out.render = !ctx.textFocus;
    out.live = true;
    return out;
  }
  if (m.type === "hostCaps") {
    S.frame = !!m.frame;
    S.winOps = Array.isArray(m.ops) ? m.ops.map(String) : [];
    out.render = !ctx.textFocus;
    return out;
  }
  if (m.type === "taskNote") {
    const text = typeof m.text === "string" ? m.text : "";
    if (!text || QUIET.has(m.cmd)) return out;
    S.noted.push(text);
    if (m.kind === "plain") pushOutput(S, text, String(m.cmd || ""), now);
    else pushLog(S, text, KIND_OF[m.kind] || "inf", now);
    if (S.task === m.cmd) S.taskStep = stripStamp(text);
    out.render = !ctx.textFocus;
    out.live = true;
    return out;
  }
  if (m.type === "taskDone") {
    const list = Array.isArray(m.notices) ? m.notices : [];
    const quiet = QUIET.has(m.cmd);
    // Lines its notes brought are logged already; the rest come now, in their order.
    const seen = [...S.noted];
    for (const n of list) {
      if (!n || typeof n.text !== "string" || !n.text || quiet) continue;
      const at = seen.indexOf(n.text);
      if (at >= 0) {
        seen.splice(at, 1);
        continue;
      }
      if (n.kind === "plain") pushOutput(S, n.text, String(m.cmd || ""), now);
      else pushLog(S, n.text, KIND_OF[n.kind] || "inf", now);
    }
    S.noted = [];
    const t = outcomeToast(m);
    if (!quiet && !list.some((n) => n && n.kind !== "plain")) pushLog(S, t.text, t.kind, now);
    if (S.task === m.cmd || !S.task) Object.assign(S, { busy: false, task: "", taskLabel: "", taskStep: "", taskDone: 0, taskTotal: 0 });
    // A quiet command (the refresh a page sends on opening) toasts only when it went wrong.
    if (!(QUIET.has(m.cmd) && t.kind !== "bad")) out.toast = t;
    out.render = !ctx.textFocus;
    out.live = true;
    return out;
  }
  if (m.type === "state") {
    const before = {};
    for (const k of Object.keys(m)) if (!LIVE_ONLY.has(k)) before[k] = JSON.stringify(S[k]);
    S.snapshot = true;
    S.taskSeenAt = now;
    for (const k of TAKE_PRESENT) if (m[k] !== undefined && m[k] !== null) S[k] = m[k];
    for (const k of TAKE_TRUTHY) if (m[k]) S[k] = m[k];
    for (const k of TAKE_TEXT) if (typeof m[k] === "string") S[k] = m[k];
    let shownChanged = false;
    for (const [k, pages] of Object.entries(OBJECTS)) {
      if (m[k] === undefined || m[k] === null) continue;
      const before = JSON.stringify(S[k]);
      S[k] = k === "edge" ? { ...emptyEdge(), ...m[k] } : m[k];
      if (JSON.stringify(S[k]) !== before) {
        if (k === "installed") out.gamesChanged = true;
        if (pages.includes(S.page)) shownChanged = true;
      }
    }
    for (const k of LISTS) if (Array.isArray(m[k])) S[k] = m[k];
    if (Array.isArray(m.ramHist)) S.ramHist = m.ramHist.map(Number);
    // Any rendered member that changed (a public IP, a speed result, a list) is drawn at once.
    const changed = Object.keys(before).some((k) => k !== "edge" && k !== "audioFx" && k !== "discord" && k !== "tunes" && k !== "installed" && JSON.stringify(S[k]) !== before[k]);
    if (ctx.textFocus) {
      out.live = true;
    } else if (shownChanged || changed) {
      out.render = true;
    } else {
      out.live = true;
    }
    return out;
  }
  if (typeof m.text === "string" && m.text) {
    // Refusals are red whatever their notice kind; otherwise the kind gives the colour.
    const kind = m.ok === false ? "bad" : KIND_OF[m.kind] || "ok";
    if (QUIET.has(m.cmd)) {
      // The page's own command: only a failure shows, and only as a toast.
      if (m.ok === false) out.toast = { text: m.text, kind };
      return out;
    }
    pushLog(S, m.text, kind, now);
    if (PINGS.has(m.cmd)) S.pings = { ...S.pings, [m.cmd]: { text: stripStamp(m.text), ok: m.ok !== false } };
    if (m.kind === "start") Object.assign(S, { busy: true, task: String(m.cmd || ""), taskLabel: String(m.label || ""), taskStep: "", taskSecs: 0, taskSeenAt: now, taskDone: 0, taskTotal: 0, noted: [] });
    if (m.toast === true && !(m.ok !== false && QUIET.has(m.cmd))) out.toast = { text: m.text, kind };
    out.render = !ctx.textFocus;
    return out;
  }
  out.render = !ctx.textFocus;
  return out;
}
