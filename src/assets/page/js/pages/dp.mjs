// Discord Protection: a host element that the protection tab's own script draws into.
import { esc } from "../util.mjs";
import { pushLog } from "../state.mjs";
import { logLines } from "../widgets.mjs";

export const DP_MISSING = "Discord Protection UI did not load. Make sure ui/discord-protect/dp.js is next to the app.";

export function dpPage() {
  return `<div id="dp-host" class="dp-host"></div>`;
}

// Mounts the tab into its host; shows an error text when the script is absent or throws.
export function mountDp(host) {
  if (!host) return;
  const tab = globalThis.RGWDiscordProtect;
  if (!tab || typeof tab.mount !== "function") {
    host.innerHTML = `<div class="card dp-error">${esc(DP_MISSING)}</div>`;
    return;
  }
  try {
    tab.mount(host);
  } catch (err) {
    host.innerHTML = `<div class="card dp-error">${esc("Discord Protection failed to load: " + (err && err.message ? err.message : String(err)))}</div>`;
  }
}

// ---- the protection's findings on the rest of the page -----------------------------------------

// What the tab hands over (its summary, and an outcome line for the activity panel).
export function applyDpReport(S, summary, line) {
  if (summary && typeof summary === "object") {
    S.dp = {
      scanned: !!summary.scanned,
      open: Math.max(0, Number(summary.open) || 0),
      high: Math.max(0, Number(summary.high) || 0),
      lastScan: String(summary.lastScan ?? ""),
      title: String(summary.title ?? ""),
    };
  }
  if (line && typeof line.text === "string" && line.text) pushLog(S, line.text, ["ok", "bad", "warn"].includes(line.kind) ? line.kind : "inf");
}

// The nav's mark: "NEW" until a scan, then the number of open findings (none when all are handled).
export function dpNavBadge(S) {
  const dp = S.dp;
  if (!dp || !dp.scanned) return `<span class="badge">NEW</span>`;
  if (!dp.open) return "";
  const label = dp.open === 1 ? "1 open finding" : `${dp.open} open findings`;
  return `<span class="badge badge-${dp.high ? "bad" : "warn"}" data-dp-open="${dp.open}" title="${label}" aria-label="${label}">${dp.open}</span>`;
}

// Home's card: the last protection scan's result.
export function protectionCard(S) {
  const dp = S.dp;
  let tone = "none";
  let title = "Not scanned yet";
  let text = "Check Discord's files, startup programs and known stealer rules.";
  if (dp && dp.scanned && dp.open) {
    tone = dp.high ? "bad" : "warn";
    title = dp.title || (dp.open === 1 ? "1 item needs a look" : `${dp.open} items need a look`);
    text = dp.high ? "Discord Protection found something that looks harmful. Review it before you log in anywhere." : "Review the findings in Discord Protection. Nothing is changed until you confirm.";
  } else if (dp && dp.scanned) {
    tone = "ok";
    title = "No known token stealers found";
    text = "The last scan came back clean, or everything it found was handled.";
  }
  const when = dp && dp.lastScan ? `Last scan: ${dp.lastScan}` : "Last scan: never";
  return `<div class="card feature protection-card protection-${tone}" data-protection="${tone}"><div class="feature-head"><h2>Discord Protection</h2></div>
<p class="feature-text"><b class="protection-title">${esc(title)}</b> ${esc(text)}</p><p class="muted small">${esc(when)}</p>
<div class="btn-row"><button class="btn ${tone === "bad" || tone === "warn" ? "btn-primary" : "btn-ghost"}" data-act="nav" data-arg="dp">${tone === "bad" || tone === "warn" ? "Review findings" : "Open Discord Protection"}</button></div></div>`;
}

// While the protection page is shown, its host stays as it is: only the nav mark and the
// activity list are drawn again.
export function refreshDpShell(doc, S) {
  const item = doc.querySelector('.nav-item[data-arg="dp"]');
  if (item) {
    item.querySelector(".badge")?.remove();
    item.insertAdjacentHTML("beforeend", dpNavBadge(S));
  }
  const list = doc.getElementById("activity-list");
  if (list) list.innerHTML = logLines(S.logs);
}
