// Disk: free space and the largest folders of C:.
import { esc } from "../util.mjs";
import { pageHead, section, goButton, grid, stat, empty } from "../widgets.mjs";
import { diskStat } from "../live.mjs";

// Bar width of each folder relative to the largest, at least 4 %.
export function folderWidths(folders) {
  const top = Math.max(0, ...folders.map((f) => Number(f.bytes) || 0));
  return folders.map((f) => (top > 0 ? Math.max(4, Math.round(((Number(f.bytes) || 0) / top) * 100)) : 4));
}

export function storagePage(S) {
  const widths = folderWidths(S.folders);
  const rows = S.folders.length
    ? `<div class="table">${S.folders
        .map((f, i) => `<div class="row folder"><span class="grow"><span class="row-title mono ellipsis" title="${esc(f.path)}">${esc(f.path)}</span><span class="bar bar-thin"><i style="width:${widths[i]}%"></i></span></span><span class="mono size">${esc(f.size)}</span></div>`)
        .join("")}</div>`
    : empty("No folders measured yet", `<button class="btn btn-primary" data-act="go" data-arg="storageScan">Scan large folders</button>`);
  return [
    pageHead("Disk", "See where the space on C: went.", goButton("Scan large folders", "storageScan", "btn-primary") + goButton("Delete dumps", "deleteDumps")),
    grid([
      stat("C: free", S.disk, { live: "diskFree", sub: "Free space on the system drive", cls: "stat-text" }),
      diskStat(S),
    ], "grid-stats"),
    section("Largest folders", `<div class="card">${rows}</div>`),
  ].join("");
}
