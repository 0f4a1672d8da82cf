// Start of the page: key and menu blocking, the autumn switch, events, the first render and uiReady.
import { trapTab } from "./focus.mjs";
import { watchNavCue } from "./navcue.mjs";
import { app, textInputFocused } from "./runtime.mjs";
import { createState, applyMessage } from "./state.mjs";
import { lsGet, lsSet } from "./storage.mjs";
import { native, inHost, listenNative, assetUrl } from "./bridge.mjs";
import { isBlockedKey } from "./keys.mjs";
import { fitWindowRect } from "./commands.mjs";
import { render, refresh, toast } from "./view.mjs";
import { createRenderGate } from "./gate.mjs";
import { applyDpReport, refreshDpShell } from "./pages/dp.mjs";
import { CLICK, CHANGE, INPUT, openPalette, paletteInput, paletteMove, paletteRun, setPage, narrowWindow } from "./actions.mjs";

const AUTUMN_KEY = "rgw_spooky_2026";
const renderGate = createRenderGate(render);

function blockBrowserKeys(doc) {
  doc.addEventListener(
    "keydown",
    (e) => {
      if (isBlockedKey(e)) {
        e.preventDefault();
        e.stopPropagation();
      }
    },
    true,
  );
  doc.addEventListener("contextmenu", (e) => e.preventDefault(), true);
}

function autumnSwitch(S, now = new Date()) {
  if (lsGet(AUTUMN_KEY) !== null) return;
  const m = now.getMonth();
  if (inHost() && m >= 8 && m <= 10) {
    S.theme = "halloween";
    S.bg = "spooky";
    lsSet("rgw_theme", "halloween");
    lsSet("rgw_bg", "spooky");
  }
  lsSet(AUTUMN_KEY, "1");
}

// Sizes and centres the page's own window on the screen it is on.
function fitWindow(want) {
  const w = globalThis;
  const rect = fitWindowRect(want, w.screen, { width: w.outerWidth - w.innerWidth, height: w.outerHeight - w.innerHeight });
  if (!rect) return;
  try {
    w.resizeTo(rect.width, rect.height);
    w.moveTo(rect.left, rect.top);
  } catch {
    /* a window the page may not size */
  }
}

function onNative(m) {
  const S = app.S;
  const out = applyMessage(S, m, { textFocus: textInputFocused() });
  if (out.fit) {
    fitWindow(out.fit);
    return;
  }
  if (out.dp) {
    try {
      globalThis.RGWDiscordProtect?.onMessage?.(m);
    } catch {
      /* the protection tab's own errors stay inside it */
    }
    return;
  }
  if (out.gamesChanged) lsSet("rgw_games", JSON.stringify(S.installed));
  if (out.toast) toast(out.toast.text, out.toast.kind);
  if (out.render) renderGate.request();
  else if (out.live) refresh();
}

// Tells the program whether this window is in front (shown and focused): its balloons are for a
// user who is looking elsewhere. Sent only when the answer changes.
function reportFront(doc) {
  let last = null;
  const send = () => {
    const front = doc.visibilityState === "visible" && doc.hasFocus();
    if (front === last) return;
    last = front;
    native("pageFront", { key: front ? "1" : "0" });
  };
  for (const type of ["focus", "blur", "pagehide"]) globalThis.addEventListener?.(type, () => setTimeout(send, 0));
  doc.addEventListener("visibilitychange", send);
  send();
}

function bindEvents(doc) {
  watchNavCue(doc);
  globalThis.addEventListener?.("resize", () => {
    if (app.S.logOverlay && !narrowWindow()) {
      app.S.logOverlay = false;
      render();
    }
  });
  doc.addEventListener("click", (e) => {
    const el = e.target.closest("[data-act]");
    if (!el) return;
    if (el.classList.contains("overlay") && e.target.closest("[data-stop]")) return;
    const tag = el.tagName;
    if (tag === "SELECT" || (tag === "INPUT" && el.type !== "checkbox")) return;
    const fn = CLICK[el.dataset.act];
    if (fn) {
      e.preventDefault();
      fn(el.dataset.arg ?? "", el, e);
    }
  });
  doc.addEventListener("change", (e) => {
    const el = e.target;
    const fn = el.dataset && CHANGE[el.dataset.act];
    if (fn) fn(el.dataset.arg ?? "", el, e);
  });
  doc.addEventListener("input", (e) => {
    const el = e.target;
    if (el.id === "pal-input") return paletteInput(el.value);
    if (el.dataset?.form) {
      app.S.form[el.dataset.form] = el.value;
      return;
    }
    const fn = el.dataset && INPUT[el.dataset.act];
    if (fn) fn(el.dataset.arg ?? "", el, e);
  });
  doc.addEventListener("keydown", (e) => {
    const S = app.S;
    if ((e.ctrlKey || e.metaKey) && String(e.key).toLowerCase() === "k") {
      e.preventDefault();
      openPalette(!S.pal);
      return;
    }
    if (e.key === "Escape") {
      if (S.pal) openPalette(false);
      else if (S.pending) CLICK.confirmNo();
      return;
    }
    if (trapTab(e, doc)) return;
    if (S.pal && e.target.id === "pal-input") {
      if (e.key === "ArrowDown") paletteMove(1);
      else if (e.key === "ArrowUp") paletteMove(-1);
      else if (e.key === "Enter") paletteRun();
      else return;
      e.preventDefault();
      return;
    }
    if (e.key === "Enter" && e.target.dataset?.form === "addName") CLICK.go("addGame");
  });
  doc.addEventListener("pointerdown", (e) => e.button === 0 && renderGate.press(), true);
  for (const type of ["pointerup", "pointercancel"]) doc.addEventListener(type, () => renderGate.release(), true);
  globalThis.addEventListener?.("blur", () => renderGate.release());
  doc.addEventListener("mousedown", (e) => {
    if (e.button !== 0) return;
    const bar = e.target.closest("[data-drag]");
    if (!bar || e.target.closest("button, input, a, select, textarea, label")) return;
    native("winDrag");
    // The window's move loop takes the press from here; its release never reaches the page.
    renderGate.release();
  });
  // A cover that fails to load tries its next address, then leaves the poster showing.
  doc.addEventListener(
    "error",
    (e) => {
      const img = e.target;
      if (!img || img.tagName !== "IMG") return;
      const rest = (img.dataset.srcs || "").split("|").filter(Boolean);
      if (rest.length) {
        img.dataset.srcs = rest.slice(1).join("|");
        img.src = rest[0];
      } else {
        img.remove();
      }
    },
    true,
  );
}

// The protection tab: its style sheet, the globals it expects, then its script.
function loadProtectionTab(doc) {
  globalThis.__RGW_DP_EMBED = true;
  globalThis.__RGW_DP_OPEN = () => setPage("dp");
  // Its findings and outcomes reach the nav, Home and the activity panel.
  globalThis.__RGW_DP_REPORT = (summary, line) => {
    applyDpReport(app.S, summary, line);
    if (app.S.page === "dp") refreshDpShell(doc, app.S);
    else renderGate.request();
  };
  const css = doc.createElement("link");
  css.rel = "stylesheet";
  css.href = assetUrl("discord-protect/dp.css");
  doc.head.appendChild(css);
  const js = doc.createElement("script");
  js.src = assetUrl("discord-protect/dp.js");
  js.onload = () => {
    if (app.S.page === "dp") render();
  };
  doc.head.appendChild(js);
}

// The bridge serves the program's icon (asked with the page's own query, which holds its
// token); a page opened from a file has none to ask for.
function linkIcon(doc) {
  if (globalThis.location?.protocol !== "http:") return;
  const icon = doc.createElement("link");
  icon.rel = "icon";
  icon.type = "image/svg+xml";
  icon.href = "/favicon.svg" + (globalThis.location.search || "");
  doc.head.append(icon);
}

export function start() {
  const doc = globalThis.document;
  linkIcon(doc);
  blockBrowserKeys(doc);
  app.S = createState();
  autumnSwitch(app.S);
  bindEvents(doc);
  loadProtectionTab(doc);
  listenNative(onNative);
  render();
  setInterval(refresh, 10000);
  native("hostCaps");
  native("uiReady");
  reportFront(doc);
}

start();
