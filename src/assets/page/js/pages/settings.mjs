// Settings: appearance, options, updates and the page log.
import { esc, stripStamp } from "../util.mjs";
import { translate, LANGS } from "../i18n.mjs";
import { THEMES, BACKGROUNDS, themeVars } from "../themes.mjs";
import { OPTIONS } from "../state.mjs";
import { flag } from "../icons.mjs";
import { pageHead, button, switchCtl } from "../widgets.mjs";

export const TABS = [
  ["appearance", "tabA"],
  ["general", "tabG"],
  ["updates", "tabU"],
  ["logs", "tabL"],
];

function setting(title, sub, control, cls = "") {
  return `<div class="setting ${cls}"><div class="setting-text"><div class="setting-title">${esc(title)}</div>${sub ? `<div class="setting-sub">${esc(sub)}</div>` : ""}</div><div class="setting-control">${control}</div></div>`;
}

function rangeField(id, label, value, min, max, unit) {
  return `<label class="mini-range"><span>${esc(label)} <output class="mono" data-out="${id}">${esc(value)}${unit}</output></span><input type="range" min="${min}" max="${max}" value="${esc(value)}" data-act="bgRange" data-arg="${id}" aria-label="${esc(label)}"></label>`;
}

function appearance(S, t) {
  const langs = `<div class="choice-grid">${LANGS.map((l) => `<button class="choice${S.lang === l.id ? " on" : ""}" aria-pressed="${S.lang === l.id}" data-act="lang" data-arg="${l.id}">${flag(l.id)}<span>${esc(l.name)}</span></button>`).join("")}</div>`;
  const accent = `<div class="accent-row"><input type="color" class="color" value="${esc(themeVars(S.theme, S.accent)["--accent"])}" data-act="accent" aria-label="${esc(t("setAcc"))}">${S.accent ? button("Use theme accent", "accentClear", "", "btn-ghost btn-sm") : `<span class="muted small">Theme accent</span>`}</div>`;
  const style = `<div class="seg">${[["static", "stat"], ["fade", "fade"]].map(([id, k]) => `<button class="seg-btn${S.accst === id ? " on" : ""}" aria-pressed="${S.accst === id}" data-act="accst" data-arg="${id}">${esc(t(k))}</button>`).join("")}</div>`;
  const themes = `<div class="theme-grid">${THEMES.map((th) => `<button class="theme${S.theme === th.id ? " on" : ""}" aria-pressed="${S.theme === th.id}" data-act="theme" data-arg="${th.id}" style="--sw-bg:${th.bg};--sw-surface:${th.raised};--sw-accent:${th.accent}"><span class="swatch"><i></i><b></b></span><span>${esc(th.name)}</span></button>`).join("")}</div>`;
  const bgs = `<div class="choice-grid">${BACKGROUNDS.filter((b) => b.id !== "custom" || S.custom).map((b) => `<button class="choice${S.bg === b.id ? " on" : ""}" aria-pressed="${S.bg === b.id}" data-act="bg" data-arg="${b.id}"><span class="bg-dot bg-dot-${b.id}"></span><span>${esc(b.name)}</span></button>`).join("")}</div>`;
  const image = `<div class="image-tools"><label class="btn btn-ghost file-btn">Import image<input type="file" accept="image/*" data-act="bgFile" hidden></label>${S.custom ? button("Remove image", "bgRemove", "", "btn-ghost") : ""}</div>
${S.custom ? `<div class="image-ranges">${rangeField("bgop", "Opacity", S.bgop, 0, 100, "%")}${rangeField("bgdim", "Dim", S.bgdim, 0, 90, "%")}${rangeField("bgblur", "Blur", S.bgblur, 0, 24, "px")}
<div class="seg">${["cover", "contain", "tile"].map((f) => `<button class="seg-btn${S.bgfit === f ? " on" : ""}" data-act="bgFit" data-arg="${f}">${f[0].toUpperCase() + f.slice(1)}</button>`).join("")}</div></div>` : ""}`;
  const density = `<div class="seg">${[["comfy", "Comfortable"], ["compact", "Compact"]].map(([id, name]) => `<button class="seg-btn${S.density === id ? " on" : ""}" aria-pressed="${S.density === id}" data-act="density" data-arg="${id}">${name}</button>`).join("")}</div>`;
  return [
    setting(t("setLang"), t("setLangS"), langs, "setting-wide"),
    setting(t("setAcc"), t("setAccS"), accent),
    setting(t("setSty"), t("setStyS"), style),
    setting(t("setTh"), "", themes, "setting-wide"),
    setting(t("setBg"), t("setBgS"), bgs, "setting-wide"),
    setting(t("setImg"), t("setImgS"), image, "setting-wide"),
    setting(t("setDen"), t("setDenS"), density),
    setting(t("setRst"), t("setRstS"), button(t("setRst"), "resetLook", "", "btn-ghost")),
  ].join("");
}

function general(S) {
  return `<div class="card">${OPTIONS.map((o) => switchCtl(S.opts[o.opt], "opt", o.opt, o.label)).join("")}</div>`;
}

function updates(S) {
  const pending = S.updateAvail
    ? `<div class="card banner-card"><h3 class="card-title">Update available</h3><p>${esc(S.updateMsg || "Update available.")}</p><div class="btn-row">${S.updateUrl ? button("Download update", "update", "", "btn-primary") : button("Get it from the site", "site", "", "btn-primary")}</div></div>`
    : `<div class="card"><p>You are running the latest version.</p></div>`;
  return `${pending}<div class="card"><div class="kv"><dt>Version</dt><dd data-live="ver">${esc(S.ver ? "v" + S.ver : "v—")}</dd></div><div class="btn-row">${button("Check for update", "site", "", "btn-ghost")}</div></div>`;
}

function logs(S) {
  return `<div class="card"><dl class="kv"><dt>Lines this session</dt><dd>${S.logs.length}</dd><dt>Newest line</dt><dd>${esc(stripStamp(S.logs[0]?.text || "—"))}</dd></dl>
<div class="btn-row">${button("Copy activity", "copyLog", "", "btn-primary")}${button("Clear logs", "clearLog", "", "btn-ghost")}</div></div>`;
}

export function settingsPage(S) {
  const t = (k) => translate(S.lang, k);
  const tab = TABS.some(([id]) => id === S.stab) ? S.stab : "appearance";
  const tabs = `<div class="tabs" role="tablist">${TABS.map(([id, k]) => `<button class="tab${tab === id ? " on" : ""}" role="tab" aria-selected="${tab === id}" data-act="stab" data-arg="${id}">${esc(t(k))}</button>`).join("")}</div>`;
  const body = tab === "general" ? general(S) : tab === "updates" ? updates(S) : tab === "logs" ? logs(S) : `<div class="card settings-list">${appearance(S, t)}</div>`;
  return [pageHead(t("navSet"), "Appearance is remembered on this PC; options are sent to Rigwarden."), tabs, body].join("");
}
