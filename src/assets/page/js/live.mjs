// Live fields: values shown in place, refreshed on every snapshot without re-rendering the page.
import { lineChart } from "./charts.mjs";
import { lastRanLabel, stat, elapsedText, taskSeconds, taskPercent } from "./widgets.mjs";
import { esc, visible } from "./util.mjs";

export function adapterLine(S) {
  return `${S.nic} · ${S.ipv4}`;
}

export function gpuLine(S) {
  return `${S.gpu} · ${S.admin ? "ADMIN" : "user"}`;
}

export function receiptText(S) {
  return S.edge.receipt || S.edge.recap || "";
}

// A percent figure, or a dash while no snapshot has said what it is.
export function percentText(S, value) {
  return S.snapshot ? `${value}%` : "—";
}

export function dnaText(S) {
  return S.edge.dna || `${S.host}\n${S.gpu}\nRAM ${percentText(S, S.ram)}`;
}

// Above this a figure needs attention and shows in the warning colour.
export const HIGH_PCT = 90;

function attention(S, value) {
  return S.snapshot && Number(value) > HIGH_PCT ? "warn" : "";
}

// The memory load of the latest readings, oldest first.
export function ramChart(S) {
  return lineChart(S.ramHist, { label: "Memory in use", unit: "%", from: `${S.ramHist.length} readings`, to: "now" });
}

export function memoryStat(S) {
  return stat("Memory", percentText(S, S.ram), { live: "ramStat", barPct: S.ram, barLive: "ramBar", sub: "in use", cls: attention(S, S.ram) ? "stat-warn" : "" });
}

export function diskStat(S) {
  return stat("C: used", percentText(S, S.diskPct), { live: "diskPct", barPct: S.diskPct, barLive: "diskBar", sub: `${S.disk} free of ${S.diskTotal}`, subLive: "freeOf", cls: attention(S, S.diskPct) ? "stat-warn" : "" });
}

// The page's own measure failed (or never ran) and the engine's test has a result: the big numbers show that.
export function engineSpeed(S) {
  return !S.spd.run && S.spd.dl === "—" && Number(S.speedDl) > 0;
}

// Text (and optional tone or width) of one live field.
export function liveValue(S, name) {
  switch (name) {
    case "ramText": return { text: `RAM ${percentText(S, S.ram)}`, tone: attention(S, S.ram) };
    case "ramStat": return { text: percentText(S, S.ram), tone: attention(S, S.ram) };
    case "ramBar": return { width: S.ram, tone: attention(S, S.ram) };
    case "diskFree": return { text: S.disk };
    case "diskPct": return { text: percentText(S, S.diskPct), tone: attention(S, S.diskPct) };
    case "diskBar": return { width: S.diskPct, tone: attention(S, S.diskPct) };
    case "freeOf": return { text: `${S.disk} free of ${S.diskTotal}` };
    case "ver": return { text: S.ver ? `v${S.ver}` : "v—" };
    case "host": return { text: S.host || "—" };
    case "adapter": return { text: adapterLine(S) };
    case "dns": return { text: S.dns };
    case "gpu": return { text: gpuLine(S) };
    case "health": return S.reboot ? { text: "Reboot pending", tone: "warn" } : { text: "No reboot pending", tone: "good" };
    case "receipt": return { text: receiptText(S) || "No receipt yet. Run \u201cI'm about to queue\u201d before a match." };
    case "dna": return { text: dnaText(S) };
    case "status": return { text: S.status };
    case "spdPing": return { text: engineSpeed(S) ? (Number(S.speedPing) > 0 ? `${S.speedPing} ms` : "no reply") : S.spd.ping };
    case "spdDl": return { text: engineSpeed(S) ? `${(Number(S.speedDl) || 0).toFixed(1)} Mbps` : S.spd.dl === "—" ? "—" : `${S.spd.dl} Mbps` };
    case "spdBar": return { width: engineSpeed(S) ? 100 : S.spd.pct * 100 };
    case "taskStep": return { text: S.taskStep || "Running…" };
    case "taskTime": return { text: elapsedText(taskSeconds(S)) };
    case "taskBar": return { width: taskPercent(S) ?? 0 };
    default: return null;
  }
}

export function processRows(S) {
  if (!S.procs.length) return `<div class="empty-line">Waiting for process list…</div>`;
  return S.procs
    .map((p) => `<div class="row proc"><span class="mono dim">${esc(p.pid)}</span><span class="grow ellipsis">${esc(visible(p.name))}</span>${p.lock ? `<span class="tone-warn">protected</span>` : `<span class="mono">${esc(p.ram)}</span>`}</div>`)
    .join("");
}

const SHOWN_WHOLE = new Set(["gpu", "adapter", "host"]);

export function refreshLive(S, root, now = Date.now()) {
  for (const el of root.querySelectorAll("[data-live]")) {
    const name = el.dataset.live;
    if (name === "lastran") {
      el.textContent = lastRanLabel(S, el.dataset.cmd, now);
      continue;
    }
    if (name === "procs") {
      el.innerHTML = processRows(S);
      continue;
    }
    if (name === "ramChart") {
      el.innerHTML = ramChart(S);
      continue;
    }
    const v = liveValue(S, name);
    if (!v) continue;
    if (v.width !== undefined) el.style.width = `${Math.max(0, Math.min(100, Number(v.width) || 0))}%`;
    if (v.text !== undefined && el.textContent !== String(v.text)) el.textContent = v.text;
    // Long names are cut with an ellipsis on narrow cards: the whole text is a hover away.
    if (SHOWN_WHOLE.has(name) && v.text !== undefined) el.title = String(v.text);
    if (v.tone !== undefined) {
      el.classList.toggle("tone-warn", v.tone === "warn");
      el.classList.toggle("tone-good", v.tone === "good");
    }
  }
}
