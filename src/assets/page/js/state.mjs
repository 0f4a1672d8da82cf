// The page state: its initial value, the page log, "last ran" texts and the merge of native messages.
import { lsGet, lsJson } from "./storage.mjs";
import { clockText } from "./util.mjs";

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
    // false until the first snapshot: figures show a placeholder, not 0
    snapshot: false,
    ram: 0, disk: "—", diskTotal: "—", diskPct: 0, dns: "DHCP", nic: "—", ipv4: "—", gw: "—", pubIp: "—",
    gpu: "—", host: "", admin: false, reboot: false, speedPing: 0, speedDl: 0, ver: "",
    scan: [], procs: [], folders: [],
    tunes: {}, discord: {}, edge: emptyEdge(), audioFx: {},
    installed: Array.isArray(installed) ? installed : [],
    updateAvail: false, updateUrl: "", updateMsg: "",
    spd: { run: false, ping: "—", dl: "—", pct: 0 },
    logOpen: lsGet("rgw_log", "1") === "1",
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

const TAKE_PRESENT = ["ram", "diskPct", "speedPing", "speedDl", "admin", "reboot"];
const TAKE_TRUTHY = ["disk", "diskTotal", "dns", "nic", "ipv4", "gw", "pubIp", "gpu", "host", "status", "ver"];
const LISTS = ["scan", "procs", "folders"];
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
// Returns what the page must do: { render, live, log, toast, dp, gamesChanged }.
export function applyMessage(S, m, ctx = {}, now = Date.now()) {
  const out = { render: false, live: false, toast: null, dp: false, gamesChanged: false };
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
  if (m.type === "state") {
    S.snapshot = true;
    for (const k of TAKE_PRESENT) if (m[k] !== undefined && m[k] !== null) S[k] = m[k];
    for (const k of TAKE_TRUTHY) if (m[k]) S[k] = m[k];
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
    const counts = [S.folders.length, S.scan.length];
    for (const k of LISTS) if (Array.isArray(m[k])) S[k] = m[k];
    if (ctx.textFocus) {
      out.live = true;
    } else if (shownChanged || counts[0] !== S.folders.length || counts[1] !== S.scan.length) {
      out.render = true;
    } else {
      out.live = true;
    }
    return out;
  }
  if (typeof m.text === "string" && m.text) {
    pushLog(S, m.text, m.ok === false ? "bad" : "ok", now);
    if (m.toast === true) out.toast = { text: m.text, kind: m.ok === false ? "bad" : "ok" };
    out.render = !ctx.textFocus;
    return out;
  }
  out.render = !ctx.textFocus;
  return out;
}
