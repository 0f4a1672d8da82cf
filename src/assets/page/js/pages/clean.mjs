// Clean: scan targets, the quarantine and the clean tools.
import { esc } from "../util.mjs";
import { lastRanText } from "../state.mjs";
import { memoryStat, diskStat } from "../live.mjs";
import { pageHead, section, stat, toolCard, goButton, grid, empty, busyAttrs } from "../widgets.mjs";

// The newest run of any clean command, as a "last ran" text.
export function lastCleanText(S, now = Date.now()) {
  const t = Math.max(0, ...["quickOptimize", "cleanSelected", "deepClean"].map((c) => Number(S.last[c]) || 0));
  return lastRanText(t, now) || "Not yet";
}

const UNITS = { B: 1, KB: 1024, MB: 1024 ** 2, GB: 1024 ** 3, TB: 1024 ** 4 };

// Bytes of a size text as the program writes it ("12.0 MB"); 0 when unreadable.
export function sizeBytes(text) {
  const m = /^\s*([\d.]+)\s*(B|KB|MB|GB|TB)\s*$/i.exec(String(text ?? ""));
  return m ? Number(m[1]) * UNITS[m[2].toUpperCase()] : 0;
}

// The bytes of the ticked rows; a folder that several rows name counts once.
export function selectedBytes(rows) {
  const seen = new Set();
  let bytes = 0;
  for (const r of rows) {
    if (!r.selected) continue;
    const folder = String(r.path || r.name).toLowerCase();
    if (seen.has(folder)) continue;
    seen.add(folder);
    bytes += Number.isFinite(Number(r.bytes)) && r.bytes !== undefined ? Number(r.bytes) : sizeBytes(r.size);
  }
  return bytes;
}

// The total of the ticked rows, in the program's own size format.
export function selectedTotal(rows) {
  return sizeText(selectedBytes(rows));
}

// Bytes in the program's own size format ("%.1f" over B, KB, MB, GB, TB).
export function sizeText(total) {
  let bytes = Number(total) || 0;
  let unit = "B";
  for (const u of ["KB", "MB", "GB", "TB"]) {
    if (bytes < 1024) break;
    bytes /= 1024;
    unit = u;
  }
  return `${bytes.toFixed(1)} ${unit}`;
}

function staleNote(S) {
  if (!S.scanStale || !S.scan.length) return "";
  return `<div class="banner banner-warn scan-stale-note" role="note"><span class="grow">Files were restored after this scan, so these sizes are out of date.</span>${goButton("Scan again", "scan", "btn-primary btn-sm")}</div>`;
}

function scanRows(S) {
  if (!S.scan.length) return empty("Nothing measured yet", `<button class="btn btn-primary" data-act="go" data-arg="scan"${busyAttrs(S, "scan")}>Run scan</button>`);
  return `${staleNote(S)}<div class="table scan-table${S.scanStale ? " scan-stale" : ""}" role="list">${S.scan
    .map(
      (r, i) => `<label class="row scan-row" role="listitem"><input type="checkbox" class="check" data-act="scanToggle" data-arg="${i}"${r.selected ? " checked" : ""}>
<span class="grow"><span class="row-title">${esc(r.name)}</span><span class="row-sub">${esc(r.reason)}</span></span><span class="mono size">${esc(r.size)}</span></label>`,
    )
    .join("")}</div>`;
}

export function cleanPage(S) {
  const facts = [
    diskStat(S),
    memoryStat(S),
    stat("Last clean", lastCleanText(S), { sub: "Quick Optimize, Clean selected or Deep Clean", cls: "stat-text" }),
  ];
  const tools = [
    toolCard(S, { title: "Quick Optimize", sub: "Temps, thumbs, DNS.", risk: "safe", cmd: "quickOptimize", primary: true }),
    toolCard(S, { title: "Scan", sub: "Measure reclaimable files.", risk: "safe", cmd: "scan", action: "Scan for junk" }),
    toolCard(S, { title: "Clean selected", sub: S.scan.length ? "Checked targets only." : "Run a scan first.", risk: "ask", cmd: "cleanSelected", disabled: !S.scan.length }),
    toolCard(S, { title: "Deep Clean", sub: "Caches, logs, dumps.", risk: "admin", cmd: "deepClean" }),
    toolCard(S, { title: "Restore quarantine", sub: "Undo last clean session.", risk: "safe", cmd: "quarantineRestore" }),
    toolCard(S, { title: "Empty quarantine", sub: "Permanently delete quarantined files.", risk: "ask", cmd: "quarantineEmpty" }),
    toolCard(S, { title: "Thumbnails", sub: "Explorer cache.", risk: "safe", cmd: "thumbnails", action: "Clear thumbnails" }),
    toolCard(S, { title: "Recycle Bin", sub: "Empty bin. No undo.", risk: "ask", cmd: "recycle" }),
  ];
  const ticked = S.scan.filter((r) => r.selected).length;
  const scanActions = S.scan.length
    ? `<span class="scan-total" data-live="scanTotal">${esc(`${ticked} selected · ${selectedTotal(S.scan)}`)}</span>` + goButton("Scan again", "scan") + goButton("Clean selected", "cleanSelected", "btn-primary")
    : "";
  return [
    pageHead("Clean", "Cleaned files go to a quarantine first, so the last session can be restored.", `<span class="status-pill" data-live="status">${esc(S.status)}</span>`),
    section("Scan targets", `<div class="card">${scanRows(S)}</div>`, { sub: "Tick what to clean, then Clean selected.", actions: scanActions }),
    grid(facts, "grid-stats"),
    section("Tools", grid(tools, "grid-tools")),
    section("Extras", `<div class="card btn-row">${goButton("Flush DNS", "flushDns")}${goButton("Clear clipboard", "clipboard")}${goButton("Delete crash dumps", "deleteDumps")}</div>`),
  ].join("");
}
