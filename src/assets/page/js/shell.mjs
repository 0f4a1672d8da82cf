// The shell around every page: top bar, navigation, activity panel, confirmation box and palette.
import { esc, cut } from "./util.mjs";
import { logLines } from "./widgets.mjs";
import { translate } from "./i18n.mjs";
import { icon, mark, HOLIDAY_MARKS } from "./icons.mjs";
import { holidayOf } from "./themes.mjs";
import { labelOf, riskOf } from "./commands.mjs";
import { paletteSearch } from "./palette.mjs";
import { dpNavBadge } from "./pages/dp.mjs";

export const NAV = [
  { title: "Start", key: "gStart", items: [["overview", "navHome", "home"]] },
  { title: "Your PC", key: "gPC", items: [["clean", "navC", "clean"], ["performance", "navBoost", "boost"], ["repair", "navR", "repair"], ["storage", "navDisk", "disk"], ["dp", "navDp", "shield"]] },
  { title: "Play", key: "gPlay", items: [["games", "navG", "games"], ["audio", "navA", "audio"], ["network", "navN", "network"], ["edge", "navE", "edge"]] },
  { title: "More", key: "gMore", items: [["settings", "navSet", "settings"], ["help", "navH", "help"]] },
];

export const PAGES = NAV.flatMap((g) => g.items.map(([id]) => id));

export function adapterKind(name) {
  return /wi-?fi|wireless/i.test(String(name ?? "")) ? "WIFI" : "ETHERNET";
}

// "Ethernet" beside an ETHERNET tag says it twice.
function nameSaysKind(name, kind) {
  return String(name ?? "").replace(/[^a-z]/gi, "").toUpperCase().includes(kind);
}

// The connection chip: what the event stream to the program says.
export function linkChip(S, t) {
  const [cls, text] = S.link === "down" ? ["offline", "Offline"] : S.link === "wait" ? ["idle", "Connecting…"] : ["online", t("onl")];
  return `<span class="chip chip-online chip-link-${cls}" id="link-chip" role="status"><span class="presence presence-${cls}"></span>${esc(text)}</span>`;
}

// The app-wide busy indicator: the running task's name, from the snapshot.
export function busyChip(S) {
  if (!S.busy) return "";
  const name = `${S.taskLabel || labelOf(S.task) || "Working"}…`;
  return `<span class="chip chip-busy" id="busy-chip" role="status" title="${esc(name)}" aria-label="${esc(name)}"><span class="spinner" aria-hidden="true"></span><span class="ellipsis">${esc(name)}</span></span>`;
}

// The page's own window controls, only where the host carries them out and has no frame of its own.
function windowButtons(S) {
  if (S.frame) return "";
  const ops = new Set(S.winOps);
  const btns = [
    ops.has("minimize") ? `<button class="winbtn" data-act="win" data-arg="winMin" aria-label="Minimise">–</button>` : "",
    ops.has("maximize") ? `<button class="winbtn" data-act="win" data-arg="winMax" aria-label="Maximise">☐</button>` : "",
    ops.has("close") ? `<button class="winbtn winbtn-close" data-act="win" data-arg="winClose" aria-label="Close">✕</button>` : "",
  ].join("");
  return btns ? `<div class="winbtns">${btns}</div>` : "";
}

function topBar(S, t) {
  const holiday = holidayOf(S.theme, S.bg);
  const marks = holiday ? `<span class="holiday-marks">${HOLIDAY_MARKS[holiday].pair.map((m) => mark(m)).join("")}</span>` : "";
  const drag = !S.frame && S.winOps.includes("drag") ? " data-drag" : "";
  const logBtn = `<button class="btn btn-ghost btn-sm log-toggle" data-act="toggleLog" aria-label="${esc(t("act"))}" aria-expanded="${S.logOverlay}">${icon("activity")}</button>`;
  return `<header class="topbar${S.frame ? " framed" : ""}"${drag}>
<div class="brand"><span class="brand-mark">RGW</span><span class="brand-name">Rigwarden</span><span class="chip chip-ver" data-live="ver">${esc(S.ver ? "v" + S.ver : "v—")}</span>${marks}</div>
<div class="topbar-right">${busyChip(S)}${linkChip(S, t)}${logBtn}${windowButtons(S)}</div>
</header>`;
}

function nav(S, t) {
  const groups = NAV.map((g) => {
    const folded = S.navFold.includes(g.title);
    const items = g.items
      .map(([id, key, ic]) => {
        const label = t(key);
        const badge = id === "dp" ? dpNavBadge(S) : "";
        return `<button class="nav-item${S.page === id ? " on" : ""}" data-act="nav" data-arg="${id}" title="${esc(label)}"${S.page === id ? ' aria-current="page"' : ""}>${icon(ic)}<span class="nav-label">${esc(label)}</span>${badge}</button>`;
      })
      .join("");
    return `<div class="nav-group${folded ? " folded" : ""}"><button class="nav-title" data-act="fold" data-arg="${esc(g.title)}" aria-expanded="${!folded}" aria-label="${esc(t(g.key))}" title="${esc(t(g.key))}: ${folded ? "show" : "hide"} its pages"><span>${esc(t(g.key))}</span>${icon("chevron", "ico ico-sm chev")}</button><div class="nav-items">${items}</div></div>`;
  }).join("");
  const known = S.nic && S.nic !== "—";
  const kind = adapterKind(S.nic);
  const adapter = `<div class="adapter" title="${esc(known ? S.nic : t("adp"))}">${icon(kind === "WIFI" ? "wifi" : "ethernet")}<div class="adapter-text"><div class="adapter-name ellipsis">${esc(known ? cut(S.nic, 26) : t("adp"))}</div><div class="adapter-ip mono">${esc(known ? S.ipv4 : "—")}</div></div>${known ? `<div class="adapter-tags">${nameSaysKind(S.nic, kind) ? "" : `<span class="tag">${kind}</span>`}<span class="pill-up">UP</span></div>` : ""}</div>`;
  const logBtn = `<button class="nav-item nav-foot" data-act="toggleLog" title="${esc(t(S.logOpen ? "hideA" : "showA"))}">${icon("activity")}<span class="nav-label">${esc(t(S.logOpen ? "hideA" : "showA"))}</span></button>`;
  const slimBtn = `<button class="nav-item nav-foot" data-act="slim" title="${S.navSlim ? "Wide navigation" : "Narrow navigation"}" aria-pressed="${S.navSlim}">${icon("panel")}<span class="nav-label">${S.navSlim ? "Wide navigation" : "Narrow navigation"}</span></button>`;
  return `<nav class="nav" aria-label="Pages"><div class="nav-scroll">${groups}</div><div class="nav-cue" aria-hidden="true">More ▾</div><div class="nav-bottom">${adapter}<div class="nav-foot-row">${logBtn}${slimBtn}</div></div></nav>`;
}

function activity(S, t) {
  if (!S.logOpen && !S.logOverlay) return "";
  const lines = logLines(S.logs);
  const close = `<button class="btn btn-ghost btn-sm log-close" data-act="toggleOverlayLog" aria-label="Close activity">✕</button>`;
  return `<aside class="activity${S.logOverlay ? " activity-open" : ""}${S.logOpen ? "" : " activity-only-overlay"}" aria-label="${esc(t("act"))}"><div class="activity-head"><h2>${esc(t("act"))}</h2><span class="activity-btns"><button class="btn btn-ghost btn-sm" data-act="clearLog">Clear</button>${close}</span></div>
<p class="activity-hint">Green = ok. Red = failed. CMD windows stay hidden.</p><div class="activity-list" id="activity-list" role="log" tabindex="0" aria-label="Activity lines">${lines}</div></aside>`;
}

// The one way to become an administrator from the page: the program starts itself elevated.
export function restartButton(cls = "btn-ghost btn-sm") {
  return `<button class="btn ${cls}" data-act="restartAdmin" id="restart-admin">${icon("shield", "ico ico-sm")}<span>Restart as administrator</span></button>`;
}

export function confirmBox(S) {
  if (!S.pending) return "";
  const r = riskOf(S.pending, S.admin);
  return `<div class="overlay" data-act="confirmNo"><div class="modal" role="dialog" aria-modal="true" aria-labelledby="confirm-title" data-stop>
<div class="modal-head"><h2 id="confirm-title">${esc(labelOf(S.pending))}</h2><span class="chip ${r.admin ? "chip-admin" : "chip-ask"}">${r.chip}</span></div>
<p class="modal-text">${esc(r.text)}</p>
<div class="modal-actions"><button class="btn btn-ghost" data-act="confirmNo" id="confirm-no">Not now</button>${r.admin && !S.admin ? restartButton("btn-ghost") : ""}<button class="btn btn-primary" data-act="confirmYes" id="confirm-yes">I understand, run it</button></div></div></div>`;
}

// The palette's hits: tools and pages, by their translated labels.
export function paletteHitsOf(S) {
  const pages = NAV.flatMap((g) => g.items.map(([id, key]) => ({ id, label: translate(S.lang, key) })));
  return paletteSearch(S.palq, pages);
}

export function paletteList(S) {
  const hits = paletteHitsOf(S);
  if (!hits.length) return `<div class="pal-empty" role="status">No matching tool or page</div>`;
  return hits
    .map((h, i) => `<button class="pal-hit${i === S.pali ? " on" : ""}" data-act="palRun" data-arg="${esc(h.kind + ":" + h.arg)}" role="option" aria-selected="${i === S.pali}"><span>${esc(h.label)}</span><span class="dim small">${h.kind === "page" ? "Page" : "Tool"}</span></button>`)
    .join("");
}

export function palette(S) {
  if (!S.pal) return "";
  return `<div class="overlay overlay-top" data-act="palClose"><div class="palette" role="dialog" aria-label="Command palette" data-stop>
<div class="pal-input-wrap">${icon("search")}<input id="pal-input" class="pal-input" type="text" placeholder="Find a tool or page…" aria-label="Find a tool or page" value="${esc(S.palq)}" autocomplete="off" spellcheck="false"><kbd>Esc</kbd></div>
<div class="pal-list" id="pal-list" role="listbox" aria-label="Tools and pages">${paletteList(S)}</div></div></div>`;
}

function updateBanner(S) {
  if (!S.updateAvail || S.page === "settings") return "";
  return `<div class="banner banner-accent" role="status"><span class="grow">${esc(S.updateMsg || "Update available.")}</span>${S.updateUrl ? `<button class="btn btn-primary btn-sm" data-act="update">Download update</button>` : `<button class="btn btn-primary btn-sm" data-act="site">Get it from the site</button>`}<button class="btn btn-ghost btn-sm" data-act="skipUpdate">Later</button></div>`;
}

export function shell(S, pageHtml) {
  const t = (k) => translate(S.lang, k);
  return `<a class="skip-link" href="#main">Skip to the page</a>${topBar(S, t)}<div class="body${S.logOpen ? " with-log" : ""}">${nav(S, t)}<main class="main" id="main" tabindex="-1"><div class="page page-${esc(S.page)}">${updateBanner(S)}${pageHtml}</div></main>${activity(S, t)}</div>${confirmBox(S)}${palette(S)}`;
}
