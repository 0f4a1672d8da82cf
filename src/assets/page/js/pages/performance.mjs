// Boost: memory, power plans and the process list.
import { pageHead, section, toolCard, grid, stat } from "../widgets.mjs";
import { processRows, memoryStat } from "../live.mjs";

export function performancePage(S) {
  const tools = [
    toolCard(S, { title: "Trim RAM", sub: "Empty working sets of background apps.", risk: "safe", cmd: "trimRam", primary: true }),
    toolCard(S, { title: "High performance", sub: "Power plan for play sessions.", risk: "safe", cmd: "powerHigh", action: "Switch to High performance" }),
    toolCard(S, { title: "Balanced", sub: "Back to the everyday plan.", risk: "safe", cmd: "powerBalanced", action: "Switch to Balanced" }),
  ];
  return [
    pageHead("Boost", "Free memory and pick the power plan before you play."),
    grid([memoryStat(S), stat("GPU", S.gpu, { live: "gpu", cls: "stat-text" })], "grid-stats"),
    section("Tools", grid(tools, "grid-tools")),
    section("Processes", `<div class="card"><div class="row row-head"><span>PID</span><span class="grow">Name</span><span>RAM</span></div><div class="table" data-live="procs">${processRows(S)}</div></div>`, {
      sub: "The largest processes. Protected ones are never ended.",
    }),
  ].join("");
}
