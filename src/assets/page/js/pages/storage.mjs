// Disk: every fixed drive's space, and the largest folders of C:, each one a click from Explorer.
import { esc } from "../util.mjs";
import { pageHead, section, goButton, button, empty } from "../widgets.mjs";

// Bar width of each folder relative to the largest, at least 4 %.
export function folderWidths(folders) {
  const top = Math.max(0, ...folders.map((f) => Number(f.bytes) || 0));
  return folders.map((f) => (top > 0 ? Math.max(4, Math.round(((Number(f.bytes) || 0) / top) * 100)) : 4));
}

// One row per fixed drive: letter, used bar, free of total. The bars share one track width.
function driveRows(drives) {
  if (!drives.length) return empty("No drives read yet", "");
  return `<div class="table drives">${drives
    .map((d) => {
      const pct = Math.max(0, Math.min(100, Number(d.usedPct) || 0));
      const tone = pct >= 90 ? " bar-bad" : pct >= 80 ? " bar-warn" : "";
      return `<div class="row drive"><span class="drive-letter mono">${esc(d.letter)}:</span><span class="bar drive-bar${tone}" role="meter" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${pct}" aria-label="${esc(d.letter)}: ${pct}% used"><i style="width:${pct}%"></i></span><span class="drive-free"><span class="mono">${esc(d.free)}</span> free of <span class="mono">${esc(d.total)}</span> · ${pct}% used</span></div>`;
    })
    .join("")}</div>`;
}

export function storagePage(S) {
  const widths = folderWidths(S.folders);
  const rows = S.folders.length
    ? `<div class="table">${S.folders
        .map((f, i) => `<div class="row folder"><span class="grow"><span class="row-title mono ellipsis" title="${esc(f.path)}">${esc(f.path)}</span><span class="bar bar-thin"><i style="width:${widths[i]}%"></i></span></span><span class="mono size">${esc(f.size)}</span>${button("Open", "profile", "openFolder:" + i, "btn-ghost btn-sm", ` aria-label="Open ${esc(f.path)} in Explorer"`)}</div>`)
        .join("")}</div>`
    : empty("No folders measured yet", `<button class="btn btn-primary" data-act="go" data-arg="storageScan">Scan large folders</button>`);
  return [
    pageHead("Disk", "Space on every drive, and where the space on C: went.", goButton("Scan large folders", "storageScan", "btn-primary") + goButton("Delete dumps", "deleteDumps")),
    section("Drives", `<div class="card">${driveRows(S.drives)}</div>`, { sub: "Every fixed drive in this PC." }),
    section("Largest folders", `<div class="card">${rows}</div>`),
  ].join("");
}
