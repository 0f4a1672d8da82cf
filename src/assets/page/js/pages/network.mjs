// Network: adapter, DNS presets, the speed test and latency tools.
import { esc } from "../util.mjs";
import { pageHead, goButton, grid, button, kv, bar, busyAttrs, adminShield } from "../widgets.mjs";
import { adminBanner } from "./overview.mjs";
import { liveValue } from "../live.mjs";

// A DNS preset button: it needs an administrator, so it carries the shield while the app is not one.
function presetButton(S, text, cmd) {
  return `<button class="btn btn-ghost" data-act="go" data-arg="${esc(cmd)}"${busyAttrs(S, cmd)}>${adminShield(S)}<span>${esc(text)}</span></button>`;
}

const PING_ROWS = [["pingCf", "1.1.1.1"], ["pingGo", "8.8.8.8"]];

export function networkPage(S) {
  const adapter = `<div class="card"><h2 class="card-title">Adapter</h2>
${kv([["Name", S.nic], ["IPv4", S.ipv4], ["Gateway", S.gw], ["DNS", S.dns, "dns"]])}
<dl class="kv"><dt>Public IP</dt><dd><span class="reveal" tabindex="0" title="Hover to reveal">${esc(S.pubIp)}</span></dd></dl>
<div class="btn-row">${button("Copy IPv4", "copyIp")}${goButton("Refresh public IP", "publicIp")}</div></div>`;
  const dns = `<div class="card"><h2 class="card-title">DNS presets</h2><p class="muted">Current: <span data-live="dns">${esc(S.dns)}</span></p>
<div class="btn-grid">${presetButton(S, "1.1.1.1", "dnsCf")}${presetButton(S, "8.8.8.8", "dnsGo")}${presetButton(S, "Quad9", "dnsQ9")}${presetButton(S, "DHCP", "dnsDhcp")}${goButton("Flush", "flushDns")}</div></div>`;
  const spd = S.spd;
  const speed = `<div class="card"><h2 class="card-title">Speed test</h2>
<div class="metrics"><div><div class="metric-label">Ping</div><div class="metric-value" data-live="spdPing">${esc(liveValue(S, "spdPing").text)}</div></div>
<div><div class="metric-label">Download</div><div class="metric-value" data-live="spdDl">${esc(liveValue(S, "spdDl").text)}</div></div></div>
${bar(spd.pct * 100, "spdBar")}
${Number(S.speedDl) > 0 ? `<p class="muted small">Last engine result: ${esc(Number(S.speedDl).toFixed(1))} Mbps${S.speedPing ? ` · ping ${esc(S.speedPing)} ms` : ""}</p>` : ""}
<div class="btn-row">${button(spd.run ? "Testing…" : "Run test", "speedTest", "", "btn-primary", spd.run ? " disabled" : "")}</div></div>`;
  const latency = `<div class="card"><h2 class="card-title">Latency</h2>
<p class="muted">${esc(S.edge.verdict || "Ping a resolver or run the full diagnostics.")}</p>
${PING_ROWS.filter(([cmd]) => S.pings[cmd]).map(([cmd, host]) => `<div class="row ping-row" data-ping="${cmd}"><span class="grow mono">${host}</span><span class="${S.pings[cmd].ok ? "" : "tone-warn"}">${esc(S.pings[cmd].text)}</span></div>`).join("")}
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
