// Drawing: the appearance, the background layers, the shell with its page, and toasts.
import { openDialog, settleDialogFocus } from "./focus.mjs";
import { updateNavCue } from "./navcue.mjs";
import { app } from "./runtime.mjs";
import { esc, stripStamp } from "./util.mjs";
import { hideSecrets } from "./widgets.mjs";
import { themeVars, holidayOf } from "./themes.mjs";
import { mark, HOLIDAY_MARKS } from "./icons.mjs";
import { windowSizeOf } from "./commands.mjs";
import { native } from "./bridge.mjs";
import { shell } from "./shell.mjs";
import { refreshLive } from "./live.mjs";
import { overviewPage } from "./pages/overview.mjs";
import { cleanPage } from "./pages/clean.mjs";
import { performancePage } from "./pages/performance.mjs";
import { repairPage } from "./pages/repair.mjs";
import { storagePage } from "./pages/storage.mjs";
import { dpPage, mountDp } from "./pages/dp.mjs";
import { gamesPage } from "./pages/games.mjs";
import { networkPage } from "./pages/network.mjs";
import { edgePage } from "./pages/edge.mjs";
import { audioPage } from "./pages/audio.mjs";
import { settingsPage } from "./pages/settings.mjs";
import { helpPage } from "./pages/help.mjs";

const PAGE_RENDERERS = {
  overview: overviewPage, clean: cleanPage, performance: performancePage, repair: repairPage, storage: storagePage,
  dp: dpPage, games: gamesPage, network: networkPage, edge: edgePage, audio: audioPage, settings: settingsPage, help: helpPage,
};

function decorations(holiday) {
  if (!holiday) return "";
  const m = HOLIDAY_MARKS[holiday];
  let html = "";
  for (let i = 0; i < 10; i++) {
    const left = (i * 37 + 11) % 100;
    const top = 6 + ((i * 29) % 58);
    const size = 20 + ((i * 7) % 20);
    const dur = 16 + ((i * 5) % 13);
    const delay = -((i * 3.7) % dur);
    html += `<span class="deco-item" style="left:${left}%;--top:${top}%;--size:${size}px;--dur:${dur}s;--delay:${delay.toFixed(1)}s;--sway:${(i % 2 ? 1 : -1) * (8 + (i % 5) * 6)}px">${mark(m.deco, "deco-mark")}</span>`;
  }
  return `<div class="deco deco-${holiday}" style="color:${m.color}">${html}</div>`;
}

// Theme colours, density, accent style and the background layers.
export function applyAppearance(S) {
  const doc = globalThis.document;
  const vars = themeVars(S.theme, S.accent);
  for (const [k, v] of Object.entries(vars)) doc.documentElement.style.setProperty(k, v);
  const holiday = holidayOf(S.theme, S.bg);
  const body = doc.body;
  body.dataset.density = S.density === "compact" ? "compact" : "comfy";
  body.dataset.accst = S.accst === "fade" ? "fade" : "static";
  body.dataset.bg = S.bg;
  body.dataset.holiday = holiday;
  const showImage = S.bg === "custom" && S.custom;
  const key = JSON.stringify([S.bg, holiday, showImage ? S.custom.length : 0, S.bgop, S.bgdim, S.bgblur, S.bgfit]);
  if (key === app.bgKey) return;
  app.bgKey = key;
  const layer = doc.getElementById("bg");
  const fit = S.bgfit === "tile" ? "background-size:auto;background-repeat:repeat" : `background-size:${S.bgfit === "contain" ? "contain" : "cover"};background-repeat:no-repeat`;
  const image = showImage
    ? `<div class="bg-image" style="background-image:url('${esc(S.custom)}');opacity:${S.bgop / 100};filter:blur(${S.bgblur}px);${fit}"></div><div class="bg-dim" style="opacity:${S.bgdim / 100}"></div>`
    : "";
  layer.innerHTML = `<div class="bg-preset bg-${esc(S.bg)}"></div>${image}${decorations(holiday)}`;
}

function focusKey(el) {
  if (!el || el === globalThis.document.body) return "";
  if (el.id) return "#" + el.id;
  if (el.dataset?.act) return `${el.dataset.act}|${el.dataset.arg ?? ""}`;
  return "";
}

function findByKey(root, key) {
  if (!key) return null;
  if (key.startsWith("#")) return globalThis.document.getElementById(key.slice(1));
  const [act, arg] = key.split("|");
  return [...root.querySelectorAll("[data-act]")].find((e) => e.dataset.act === act && (e.dataset.arg ?? "") === arg) || null;
}

function showError(err) {
  const root = globalThis.document.getElementById("app");
  root.textContent = "UI error: " + (err && err.message ? err.message : String(err));
  root.className = "ui-error";
}

// Draws the whole page from the state, keeping scroll positions and keyboard focus.
export function render() {
  const S = app.S;
  const doc = globalThis.document;
  const root = doc.getElementById("app");
  try {
    const mainTop = app.resetScroll ? 0 : doc.getElementById("main")?.scrollTop ?? 0;
    const logTop = doc.getElementById("activity-list")?.scrollTop ?? 0;
    const focused = doc.activeElement;
    const fkey = focusKey(focused);
    const hadDialog = !!openDialog(root);
    const selection = focused && "selectionStart" in focused ? [focused.selectionStart, focused.selectionEnd] : null;
    app.resetScroll = false;
    applyAppearance(S);
    const page = PAGE_RENDERERS[S.page] || overviewPage;
    root.innerHTML = shell(S, page(S));
    root.dataset.slim = S.navSlim ? "1" : "0";
    const main = doc.getElementById("main");
    if (main) main.scrollTop = mainTop;
    const list = doc.getElementById("activity-list");
    if (list) list.scrollTop = logTop;
    const again = findByKey(root, fkey);
    if (again && typeof again.focus === "function") {
      again.focus({ preventScroll: true });
      if (selection && "setSelectionRange" in again) {
        try {
          again.setSelectionRange(selection[0], selection[1]);
        } catch {
          /* not a text field */
        }
      }
    }
    app.dialogOpener = settleDialogFocus(root, hadDialog, hadDialog ? app.dialogOpener : fkey, findByKey);
    updateNavCue(root);
    if (S.page === "dp") mountDp(doc.getElementById("dp-host"));
  } catch (err) {
    showError(err);
    return;
  }
  refreshLive(S, doc.getElementById("app"));
  const size = windowSizeOf(S.page);
  if (size !== app.lastFit) {
    app.lastFit = size;
    native("winFit", { key: size });
  }
}

export function refresh() {
  refreshLive(app.S, globalThis.document.getElementById("app"));
}

const TOAST_MS = 3200;

// A toast; the same text and colour as the newest one showing merges into it with a count.
export function toast(text, kind = "inf") {
  const box = globalThis.document.getElementById("toasts");
  if (!box) return;
  const tone = ["bad", "ok", "warn"].includes(kind) ? kind : "inf";
  const shown = stripStamp(text);
  const last = box.lastElementChild;
  if (last && last.dataset.text === shown && last.dataset.tone === tone) {
    const n = Number(last.dataset.count || "1") + 1;
    last.dataset.count = String(n);
    let count = last.querySelector(".toast-count");
    if (!count) {
      count = globalThis.document.createElement("span");
      count.className = "toast-count";
      last.appendChild(count);
    }
    count.textContent = `×${n}`;
    clearTimeout(Number(last.dataset.timer));
    last.dataset.timer = String(setTimeout(() => last.remove(), TOAST_MS));
    return;
  }
  const el = globalThis.document.createElement("div");
  el.className = `toast toast-${tone}`;
  el.setAttribute("role", tone === "bad" ? "alert" : "status");
  el.dataset.text = shown;
  el.dataset.tone = tone;
  el.innerHTML = hideSecrets(shown);
  box.appendChild(el);
  el.dataset.timer = String(setTimeout(() => el.remove(), TOAST_MS));
}
