// Clean: scan targets, the quarantine and the clean tools.
import { esc } from "../util.mjs";
import { lastRanText } from "../state.mjs";
import { memoryStat, diskStat } from "../live.mjs";
import { pageHead, section, stat, toolCard, goButton, grid, empty } from "../widgets.mjs";

// The newest run of any clean command, as a "last ran" text.
export function lastCleanText(S, now = Date.now()) {
  const t = Math.max(0, ...["quickOptimize", "cleanSelected", "deepClean"].map((c) => Number(S.last[c]) || 0));
  return lastRanText(t, now) || "Not yet";
}

function scanRows(S) {
  if (!S.scan.length) return empty("Nothing measured yet", `<button class="btn btn-primary" data-act="go" data-arg="scan">Run scan</button>`);
  return `<div class="table scan-table" role="list">${S.scan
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
    toolCard(S, { title: "Scan", sub: "Measure reclaimable files.", risk: "safe", cmd: "scan" }),
    toolCard(S, { title: "Clean selected", sub: "Checked targets only.", risk: "ask", cmd: "cleanSelected" }),
    toolCard(S, { title: "Deep Clean", sub: "Caches, logs, dumps.", risk: "admin", cmd: "deepClean" }),
    toolCard(S, { title: "Restore quarantine", sub: "Undo last clean session.", risk: "safe", cmd: "quarantineRestore" }),
    toolCard(S, { title: "Empty quarantine", sub: "Permanently delete quarantined files.", risk: "ask", cmd: "quarantineEmpty" }),
    toolCard(S, { title: "Thumbnails", sub: "Explorer cache.", risk: "safe", cmd: "thumbnails" }),
    toolCard(S, { title: "Recycle Bin", sub: "Empty bin. No undo.", risk: "ask", cmd: "recycle" }),
  ];
  return [
    pageHead("Clean", "Cleaned files go to a quarantine first, so the last session can be restored.", `<span class="status-pill" data-live="status">${esc(S.status)}</span>`),
    grid(facts, "grid-stats"),
    section("Tools", grid(tools, "grid-tools")),
    section("Scan targets", `<div class="card">${scanRows(S)}</div>`, {
      sub: "Tick what to clean, then Clean selected.",
      actions: S.scan.length ? goButton("Scan again", "scan") + goButton("Clean selected", "cleanSelected", "btn-primary") : "",
    }),
    section("Extras", `<div class="card btn-row">${goButton("Flush DNS", "flushDns")}${goButton("Clear clipboard", "clipboard")}${goButton("Delete crash dumps", "deleteDumps")}</div>`),
  ].join("");
}
