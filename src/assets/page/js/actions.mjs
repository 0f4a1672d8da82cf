// What the page does when the user acts: running commands, navigation, appearance and the desk.
import { app, textInputFocused } from "./runtime.mjs";
import { render, refresh, toast, applyAppearance } from "./view.mjs";
import { native, inHost } from "./bridge.mjs";
import { labelOf, needsConfirm } from "./commands.mjs";
import { commandArgs } from "./args.mjs";
import { pushLog, OPTIONS } from "./state.mjs";
import { lsSet, lsDel } from "./storage.mjs";
import { backgroundAfterTheme, parseHex, toHex } from "./themes.mjs";
import { currentMix, styleById, SLIDERS, duckOn } from "./audio.mjs";
import { runSpeedTest } from "./speedtest.mjs";
import { FALLBACK_INVITE } from "./pages/help.mjs";
import { paletteList, paletteHitsOf } from "./shell.mjs";
import { selectedTotal } from "./pages/clean.mjs";
import { refreshDesk } from "./pages/audio.mjs";

const LOCAL_ANSWER_MS = 500;
// Below this width the activity panel is an overlay (the style sheet uses the same figure).
export const NARROW_PX = 1000;

export function narrowWindow() {
  return (globalThis.innerWidth || 0) < NARROW_PX;
}

// Sends a command; outside a host it is answered locally after a short wait.
export function fire(cmd, override) {
  const S = app.S;
  const args = override || commandArgs(cmd, S);
  S.pending = null;
  S.pal = false;
  if (inHost() && S.link !== "up") {
    // Nothing would run it: say so instead of logging a start.
    const text = `${labelOf(cmd)} not sent: Rigwarden is not running.`;
    pushLog(S, text, "bad");
    toast(text, "bad");
    render();
    return;
  }
  // In a host the program answers with the start line (or the refusal) itself.
  if (!inHost()) pushLog(S, `${labelOf(cmd)} started...`, "inf");
  S.last[cmd] = Date.now();
  lsSet("rgw_last", JSON.stringify(S.last));
  if (cmd === "addGame") {
    S.form.addName = "";
    S.form.addFolder = "";
  }
  render();
  if (native(cmd, args)) return;
  setTimeout(() => {
    const text = `${labelOf(cmd)} complete.`;
    pushLog(S, text, "ok");
    toast(text, "ok");
    if (textInputFocused()) refresh();
    else render();
  }, LOCAL_ANSWER_MS);
}

// Runs a command from a control: asks first when it is in the confirmation set.
export function go(cmd) {
  const S = app.S;
  if (needsConfirm(cmd, S.opts.confirm)) {
    S.pending = cmd;
    S.pal = false;
    render();
    globalThis.document.getElementById("confirm-no")?.focus();
    return;
  }
  fire(cmd);
}

export function setPage(page) {
  const S = app.S;
  if (S.page !== page) app.resetScroll = true;
  S.page = page;
  if (page === "edge") native("edgeRefresh");
  if (page === "audio") native("audioRefresh");
  render();
}

export async function copyText(text) {
  try {
    await globalThis.navigator.clipboard.writeText(text);
    return true;
  } catch {
    const doc = globalThis.document;
    const ta = doc.createElement("textarea");
    ta.value = text;
    ta.setAttribute("readonly", "");
    ta.style.position = "fixed";
    ta.style.opacity = "0";
    doc.body.appendChild(ta);
    ta.select();
    let ok = false;
    try {
      ok = doc.execCommand("copy");
    } catch {
      ok = false;
    }
    ta.remove();
    return ok;
  }
}

function saveEq(game, mix) {
  const S = app.S;
  S.eq[game] = { ...mix };
  delete S.eq[game].game;
  lsSet("rgw_eq", JSON.stringify(S.eq));
}

function setOption(name, on) {
  const S = app.S;
  const o = OPTIONS.find((x) => x.opt === name);
  if (!o) return;
  S.opts[name] = on;
  lsSet(o.key, on ? "1" : "0");
  native("setOpt", { key: name, user: on ? "1" : "0" });
  toast("Saved.", "ok");
  render();
}

function readImage(input) {
  const S = app.S;
  const file = input.files && input.files[0];
  input.value = "";
  if (!file) return;
  if (file.size > 2 * 1024 * 1024) {
    toast("Image must be under 2 MB.", "bad");
    return;
  }
  const reader = new FileReader();
  reader.onload = () => {
    S.custom = String(reader.result || "");
    S.bg = "custom";
    lsSet("rgw_custom", S.custom);
    lsSet("rgw_bg", "custom");
    render();
  };
  reader.readAsDataURL(file);
}

export function resetAppearance() {
  const S = app.S;
  Object.assign(S, { theme: "korrin", bg: "off", accent: "", accst: "static", density: "comfy", custom: "", bgop: 100, bgdim: 60, bgblur: 0, bgfit: "cover", lang: "en" });
  for (const [k, v] of [["rgw_theme", "korrin"], ["rgw_bg", "off"], ["rgw_accst", "static"], ["rgw_den", "comfy"], ["rgw_bgop", "100"], ["rgw_bgdim", "60"], ["rgw_bgblur", "0"], ["rgw_bgfit", "cover"], ["rgw_lang", "en"]]) lsSet(k, v);
  lsDel("rgw_accent");
  lsDel("rgw_custom");
  native("setOpt", { key: "fade", user: "0" });
  toast("Appearance reset.", "ok");
  render();
}

export function openPalette(open) {
  const S = app.S;
  S.pal = open;
  S.palq = "";
  S.pali = 0;
  render();
  if (open) globalThis.document.getElementById("pal-input")?.focus();
}

export function paletteInput(value) {
  const S = app.S;
  S.palq = value;
  S.pali = 0;
  const list = globalThis.document.getElementById("pal-list");
  if (list) list.innerHTML = paletteList(S);
}

export function paletteMove(delta) {
  const S = app.S;
  const n = paletteHitsOf(S).length;
  if (!n) return;
  S.pali = (S.pali + delta + n) % n;
  const list = globalThis.document.getElementById("pal-list");
  if (list) list.innerHTML = paletteList(S);
  list?.querySelector(".pal-hit.on")?.scrollIntoView({ block: "nearest" });
}

export function paletteRun() {
  const S = app.S;
  const hit = paletteHitsOf(S)[S.pali];
  if (hit) runPaletteHit(hit.kind + ":" + hit.arg);
}

// "tool:cmd" runs the tool, "page:id" opens the page.
function runPaletteHit(arg) {
  const [kind, id] = [arg.slice(0, arg.indexOf(":")), arg.slice(arg.indexOf(":") + 1)];
  app.S.pal = false;
  if (kind === "page") setPage(id);
  else go(id);
}

// A choice kept in the page state and in local storage.
function remembered(field, key) {
  return (value) => {
    app.S[field] = value;
    lsSet(key, value);
    render();
  };
}

// Click (and change) handlers by data-act name; each gets the data-arg text and the element.
export const CLICK = {
  go: (arg) => go(arg),
  nav: (arg) => setPage(arg),
  win: (arg) => native(arg),
  fold(arg) {
    const S = app.S;
    S.navFold = S.navFold.includes(arg) ? S.navFold.filter((x) => x !== arg) : [...S.navFold, arg];
    lsSet("rgw_fold", S.navFold.join(","));
    render();
  },
  slim() {
    const S = app.S;
    S.navSlim = !S.navSlim;
    lsSet("rgw_slim", S.navSlim ? "1" : "0");
    render();
  },
  toggleLog() {
    const S = app.S;
    if (narrowWindow()) {
      S.logOverlay = !S.logOverlay;
      render();
      return;
    }
    S.logOpen = !S.logOpen;
    lsSet("rgw_log", S.logOpen ? "1" : "0");
    render();
  },
  clearLog() {
    app.S.logs = [];
    render();
  },
  confirmYes() {
    const cmd = app.S.pending;
    if (cmd) fire(cmd);
  },
  confirmNo() {
    app.S.pending = null;
    render();
  },
  // Asks Windows for the elevation prompt at once: no box of our own before the system's.
  restartAdmin() {
    app.S.pending = null;
    fire("restartAsAdmin");
  },
  palRun: (arg) => runPaletteHit(arg),
  palClose: () => openPalette(false),
  scanToggle(arg, el) {
    const S = app.S;
    const i = Number(arg);
    if (S.scan[i]) S.scan[i] = { ...S.scan[i], selected: el.checked };
    native("scanToggle", { key: String(i) });
    // Its answer logs nothing and draws nothing, so the box and the total are drawn from the state now
    // (the click's own default is cancelled).
    render();
  },
  autoTune(id) {
    const S = app.S;
    const on = !S.tunes[id];
    const tunes = { ...S.tunes };
    if (on) tunes[id] = true;
    else delete tunes[id];
    S.tunes = tunes;
    native("gameTuneSet", { key: id, user: on ? "1" : "0" });
    render();
  },
  tuneGame(id) {
    app.S.pendingGame = id;
    go("gameTune");
  },
  // A vault row's button works on its own game; the queue game selector stays as it is.
  vault(arg) {
    const [cmd, id] = arg.split(":");
    app.S.vaultGame = id;
    go(cmd);
  },
  profile(arg) {
    const i = arg.indexOf(":");
    fire(arg.slice(0, i), { key: arg.slice(i + 1) });
  },
  delGame: (id) => fire("delGame", { key: id }),
  audioGame(id) {
    app.S.audioGame = id;
    render();
  },
  audioStyle(id) {
    const S = app.S;
    const st = styleById(id);
    if (!st) return;
    const mix = currentMix(S);
    saveEq(mix.game, { ...mix, ...st.values, style: id });
    render();
  },
  eqFlag(arg) {
    const mix = currentMix(app.S);
    saveEq(mix.game, { ...mix, [arg]: Number(mix[arg]) ? 0 : 1 });
    render();
  },
  eqTarget(arg) {
    const mix = currentMix(app.S);
    saveEq(mix.game, { ...mix, target: Number(arg) });
    render();
  },
  audioFx(effect) {
    const fx = app.S.audioFx;
    const on = effect === "duck" ? duckOn(fx) : !!fx[effect];
    fire("audioFx", { key: effect, user: on ? "0" : "1" });
  },
  ping: (kind) => fire("audioPing", { key: kind }),
  speedTest: () => runSpeedTest(),
  copyIp() {
    const ip = app.S.ipv4;
    if (!ip || ip === "—") {
      toast("No IPv4 address to copy yet.", "bad");
      return;
    }
    copyText(ip).then((ok) => toast(ok ? `Copied ${ip}.` : "Could not copy the address.", ok ? "ok" : "bad"));
  },
  toggleOverlayLog() {
    const S = app.S;
    S.logOverlay = !S.logOverlay;
    render();
  },
  copyInvite() {
    const invite = app.S.discord.invite || FALLBACK_INVITE;
    copyText(invite).then(() => toast("Invite copied.", "ok"));
  },
  stab: remembered("stab", "rgw_stab"),
  lang: remembered("lang", "rgw_lang"),
  accentClear() {
    app.S.accent = "";
    lsDel("rgw_accent");
    render();
  },
  accst(id) {
    app.S.accst = id;
    lsSet("rgw_accst", id);
    native("setOpt", { key: "fade", user: id === "fade" ? "1" : "0" });
    render();
  },
  theme(id) {
    const S = app.S;
    S.theme = id;
    S.bg = backgroundAfterTheme(id, S.bg);
    S.accent = "";
    lsSet("rgw_theme", id);
    lsSet("rgw_bg", S.bg);
    lsDel("rgw_accent");
    render();
  },
  bg: remembered("bg", "rgw_bg"),
  bgRemove() {
    const S = app.S;
    S.custom = "";
    lsDel("rgw_custom");
    if (S.bg === "custom") {
      S.bg = "off";
      lsSet("rgw_bg", "off");
    }
    render();
  },
  bgFit: remembered("bgfit", "rgw_bgfit"),
  density: remembered("density", "rgw_den"),
  resetLook: () => resetAppearance(),
  opt: (name) => setOption(name, !app.S.opts[name]),
  update: () => fire("doUpdate"),
  site: () => fire("openSite"),
  skipUpdate() {
    app.S.updateAvail = false;
    native("skipUpdate");
    render();
  },
  copyLog() {
    const text = app.S.logs.map((l) => `${l.time} ${l.text}`).join("\n");
    copyText(text).then(() => toast("Activity copied.", "ok"));
  },
};

// Handlers of value changes (selects, sliders, colour and file inputs).
export const CHANGE = {
  pendingGame(_, el) {
    app.S.pendingGame = el.value;
  },
  device(arg, el) {
    if (arg === "devPlay") app.S.devPlay = el.value;
    else app.S.devMic = el.value;
  },
  accent(_, el) {
    const hex = parseHex(el.value);
    if (!hex) return;
    app.S.accent = toHex(hex);
    lsSet("rgw_accent", app.S.accent);
    render();
  },
  bgFile: (_, el) => readImage(el),
};

// Live value changes while dragging a slider: no re-render, the output next to it follows.
export const INPUT = {
  gameFilter(_, el) {
    app.S.form.gameFilter = el.value;
    render();
  },
  eq(arg, el) {
    const S = app.S;
    const mix = currentMix(S);
    const value = Number(el.value);
    saveEq(mix.game, { ...mix, [arg]: value });
    const s = SLIDERS.find((x) => x.id === arg);
    const out = globalThis.document.querySelector(`[data-out="${arg}"]`);
    if (out && s) out.textContent = s.step < 1 ? value.toFixed(s.step < 0.1 ? 2 : 1) : String(Math.round(value));
    refreshDesk(globalThis.document, currentMix(S));
  },
  bgRange(arg, el) {
    const S = app.S;
    const limits = { bgop: [0, 100], bgdim: [0, 90], bgblur: [0, 24] }[arg];
    if (!limits) return;
    const v = Math.min(limits[1], Math.max(limits[0], Math.round(Number(el.value) || 0)));
    S[arg] = v;
    lsSet("rgw_" + arg, String(v));
    const out = globalThis.document.querySelector(`[data-out="${arg}"]`);
    if (out) out.textContent = v + (arg === "bgblur" ? "px" : "%");
    applyAppearance(S);
  },
};
