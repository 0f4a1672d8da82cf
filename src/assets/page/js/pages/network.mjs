// Network: adapter, DNS presets, the speed test and latency tools.
import { esc } from "../util.mjs";
import { pageHead, goButton, grid, button, kv, bar } from "../widgets.mjs";
import { adminBanner } from "./overview.mjs";
import { liveValue } from "../live.mjs";

export function networkPage(S) {
  const adapter = `<div class="card"><h2 class="card-title">Adapter</h2>
${kv([["Name", S.nic], ["IPv4", S.ipv4], ["Gateway", S.gw], ["DNS", S.dns, "dns"]])}
<dl class="kv"><dt>Public IP</dt><dd><span class="reveal" tabindex="0" title="Hover to reveal">${esc(S.pubIp)}</span></dd></dl>
<div class="btn-row">${button("Copy IPv4", "copyIp")}${goButton("Refresh public IP", "publicIp")}</div></div>`;
  const dns = `<div class="card"><h2 class="card-title">DNS presets</h2><p class="muted">Current: <span data-live="dns">${esc(S.dns)}</span></p>
<div class="btn-grid">${goButton("1.1.1.1", "dnsCf")}${goButton("8.8.8.8", "dnsGo")}${goButton("Quad9", "dnsQ9")}${goButton("DHCP", "dnsDhcp")}${goButton("Flush", "flushDns")}</div></div>`;
  const spd = S.spd;
  const speed = `<div class="card"><h2 class="card-title">Speed test</h2>
<div class="metrics"><div><div class="metric-label">Ping</div><div class="metric-value" data-live="spdPing">${esc(liveValue(S, "spdPing").text)}</div></div>
<div><div class="metric-label">Download</div><div class="metric-value" data-live="spdDl">${esc(liveValue(S, "spdDl").text)}</div></div></div>
${bar(spd.pct * 100, "spdBar")}
<p class="muted small">Last engine result: ${esc((Number(S.speedDl) || 0).toFixed(1))} Mbps${S.speedPing ? ` · ping ${esc(S.speedPing)} ms` : ""}</p>
<div class="btn-row">${button(spd.run ? "Testing…" : "Run test", "speedTest", "", "btn-primary", spd.run ? " disabled" : "")}</div></div>`;
  const latency = `<div class="card"><h2 class="card-title">Latency</h2>
<p class="muted">${esc(S.edge.verdict || "Ping a resolver or run the full diagnostics.")}</p>
<div class="btn-row">${goButton("Ping 1.1.1.1", "pingCf")}${goButton("Ping 8.8.8.8", "pingGo")}${goButton("Full diagnostics", "netDiag")}</div></div>`;
  const repair = `<div class="card"><h2 class="card-title">Adapter repair</h2>
<p class="muted">Renew drops you offline for a few seconds. Winsock needs a reboot after.</p>
<div class="btn-row">${goButton("Release / renew", "renewIp")}${goButton("Winsock reset", "winsock")}</div></div>`;
  return [
    pageHead("Network", "Adapter facts, DNS presets and quick latency checks."),
    adminBanner(S),
    grid([adapter, dns], "grid-2"),
    grid([speed, latency, repair], "grid-3"),
  ].join("");
}
