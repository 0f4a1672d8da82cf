// Home: how this PC is doing, and the everyday tools.
import { esc, stripStamp } from "../util.mjs";
import { lastResult } from "../state.mjs";
import { pageHead, section, stat, toolCard, goButton, grid, logLines } from "../widgets.mjs";
import { restartButton } from "../shell.mjs";
import { liveValue, gpuLine, adapterLine, receiptText, dnaText, memoryStat, diskStat, ramChart } from "../live.mjs";
import { protectionCard } from "./dp.mjs";

export const NOT_ADMIN_BANNER = "Not running as Administrator. Scan and trim still work. DNS, SFC, DISM, and audio presets fail until you restart Rigwarden as admin.";

export function adminBanner(S) {
  return S.admin ? "" : `<div class="banner banner-warn" role="note"><span class="grow">${esc(NOT_ADMIN_BANNER)}</span>${restartButton()}</div>`;
}

export function overviewPage(S) {
  const health = liveValue(S, "health");
  const result = lastResult(S);
  const facts = [
    memoryStat(S),
    diskStat(S),
    `<div class="card stat"><div class="stat-label">Health</div>
<div class="stat-value stat-value-sm tone-${health.tone}" data-live="health">${esc(health.text)}</div>
<div class="stat-sub ellipsis" data-live="gpu">${esc(gpuLine(S))}</div>
<div class="stat-sub ellipsis">Last result: <span class="dim">${esc(result ? stripStamp(result) : "Nothing yet")}</span></div></div>`,
    stat("Host", S.host || "—", { live: "host", sub: adapterLine(S), subLive: "adapter", cls: "stat-text" }),
    stat("DNS", S.dns, { live: "dns", sub: "Current resolver", cls: "stat-text" }),
  ];
  const receipt = `<div class="card feature"><div class="feature-head"><h2>Last receipt</h2></div>
<p class="feature-text" data-live="receipt">${esc(receiptText(S) || liveValue(S, "receipt").text)}</p>
<div class="btn-row">${goButton("I'm about to queue", "preQueue", "btn-primary")}${goButton("Copy receipt", "copyReceipt")}${goButton("Undo last tune", "rollback")}</div></div>`;
  const dna = `<div class="card feature"><div class="feature-head"><h2>PC DNA</h2></div>
<p class="feature-text pre mono" data-live="dna">${esc(dnaText(S))}</p>
<div class="btn-row">${goButton("Copy DNA card", "dna", "btn-primary")}${goButton("Boot story", "bootStory")}</div></div>`;
  const tools = [
    toolCard(S, { title: "Quick Optimize", sub: "Temps, thumbs, DNS.", risk: "safe", cmd: "quickOptimize", primary: true }),
    toolCard(S, { title: "Trim RAM", sub: "Empty working sets.", risk: "safe", cmd: "trimRam" }),
    toolCard(S, { title: "Scan", sub: "Measure reclaimable files.", risk: "safe", cmd: "scan", action: "Scan for junk" }),
    toolCard(S, { title: "Focus session", sub: "High performance plan and a RAM trim.", risk: "safe", cmd: "focus" }),
    toolCard(S, { title: "Flush DNS", sub: "ipconfig /flushdns.", risk: "safe", cmd: "flushDns" }),
    toolCard(S, { title: "Hardware snapshot", sub: "CPU / GPU / disks.", risk: "safe", cmd: "hardware" }),
  ];
  return [
    pageHead("How is this PC?", "A quick look at memory, disk and network, with the tools you use every day."),
    adminBanner(S),
    grid(facts, "grid-five"),
    protectionCard(S),
    grid([`<div class="card chart-card" data-live="ramChart">${ramChart(S)}</div>`, receipt, dna], "grid-3"),
    section("Tools", grid(tools, "grid-tools")),
    section("Recent activity", `<div class="card log-card">${logLines(S.logs.slice(0, 6))}</div>`),
  ].join("");
}
