// Repair: Windows' own repair tools.
import { esc } from "../util.mjs";
import { pageHead, section, toolCard, grid, stat } from "../widgets.mjs";
import { liveValue } from "../live.mjs";
import { adminBanner } from "./overview.mjs";

export function repairPage(S) {
  const health = liveValue(S, "health");
  const facts = [
    stat("Account", S.admin ? "Administrator" : "Standard user", { sub: S.admin ? "Repair tools can run." : "Most repair tools need admin.", cls: "stat-text" }),
    `<div class="card stat stat-text"><div class="stat-label">Boot state</div><div class="stat-value stat-value-sm tone-${health.tone}" data-live="health">${esc(health.text)}</div></div>`,
    stat("Host", S.host || "—", { live: "host", cls: "stat-text" }),
  ];
  const tools = [
    toolCard(S, { title: "Hardware snapshot", sub: "CPU / GPU / disks.", risk: "safe", cmd: "hardware" }),
    toolCard(S, { title: "Restore point", sub: "System Restore checkpoint.", risk: "admin", cmd: "restorePoint", primary: true }),
    toolCard(S, { title: "SFC", sub: "System File Checker, 10–20 min.", risk: "admin", cmd: "sfc" }),
    toolCard(S, { title: "DISM", sub: "Component store repair.", risk: "admin", cmd: "dism" }),
    toolCard(S, { title: "Component cleanup", sub: "WinSxS reclaim.", risk: "admin", cmd: "componentCleanup" }),
    toolCard(S, { title: "CHKDSK", sub: "Schedule disk check next reboot.", risk: "ask", cmd: "chkdsk" }),
  ];
  return [
    pageHead("Repair", "Make a restore point first, then SFC, then DISM if SFC could not fix everything."),
    adminBanner(S),
    grid(facts, "grid-stats"),
    section("Tools", grid(tools, "grid-tools")),
  ].join("");
}
