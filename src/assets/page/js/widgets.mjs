// Building blocks of the pages, as HTML text.
import { esc, stripStamp, visible } from "./util.mjs";
import { icon } from "./icons.mjs";
import { lastRanText } from "./state.mjs";
import { TASKS } from "./commands.mjs";
import { app } from "./runtime.mjs";

// A control that starts a task is disabled while one runs: it would only be refused.
export function busyAttrs(S, cmd) {
  return S && S.busy && TASKS.has(cmd) ? ` disabled aria-disabled="true" title="Waiting for ${esc(S.taskLabel || "the running task")}"` : "";
}

const CHIPS = { safe: ["chip-safe", "Safe"], admin: ["chip-admin", "Needs admin"], ask: ["chip-ask", "Ask first"] };

export function riskChip(risk) {
  const [cls, text] = CHIPS[risk] || CHIPS.ask;
  return `<span class="chip ${cls}">${text}</span>`;
}

export function lastRanLabel(S, cmd, now = Date.now()) {
  const t = lastRanText(S.last[cmd], now);
  return t ? `Last ran ${t}` : "Never ran";
}

// A tool card: title, subtitle, risk chip, last ran, and its button.
export function toolCard(S, { title, sub, risk, cmd, primary = false, disabled = false }) {
  const running = S.busy && S.task === cmd;
  const off = disabled ? " disabled" : busyAttrs(S, cmd);
  return `<div class="card tool${primary ? " tool-primary" : ""}${running ? " tool-running" : ""}"${running ? ' aria-busy="true"' : ""}>
<div class="tool-head"><h3 class="tool-title">${esc(title)}</h3>${riskChip(risk)}</div>
<p class="tool-sub">${esc(sub)}</p>
<div class="tool-foot">${running ? `<span class="lastran tool-state"><span class="spinner" aria-hidden="true"></span>Running…</span>` : `<span class="lastran" data-live="lastran" data-cmd="${esc(cmd)}">${esc(lastRanLabel(S, cmd))}</span>`}
<button class="btn ${primary ? "btn-primary" : "btn-ghost"}" data-act="go" data-arg="${esc(cmd)}"${off}>${running ? "Running…" : primary ? "Do this" : "Run"}</button></div>
</div>`;
}

export function button(text, act, arg = "", cls = "btn-ghost", extra = "") {
  return `<button class="btn ${cls}" data-act="${esc(act)}" data-arg="${esc(arg)}"${extra}>${esc(text)}</button>`;
}

export function goButton(text, cmd, cls = "btn-ghost") {
  return button(text, "go", cmd, cls, busyAttrs(app.S, cmd));
}

export function switchCtl(on, act, arg, label, sub = "") {
  return `<div class="switch-row"><div class="switch-text"><div class="switch-label">${esc(label)}</div>${sub ? `<div class="switch-sub">${esc(sub)}</div>` : ""}</div>
<button class="switch${on ? " on" : ""}" role="switch" aria-checked="${on ? "true" : "false"}" aria-label="${esc(label)}" data-act="${esc(act)}" data-arg="${esc(arg)}"><span class="knob"></span></button></div>`;
}

export function section(title, body, { sub = "", actions = "", cls = "" } = {}) {
  return `<section class="section ${cls}"><div class="section-head"><div><h2 class="section-title">${esc(title)}</h2>${sub ? `<p class="section-sub">${esc(sub)}</p>` : ""}</div>${actions ? `<div class="section-actions">${actions}</div>` : ""}</div>${body}</section>`;
}

export function pageHead(title, sub, actions = "") {
  return `<header class="page-head"><div><h1 class="page-title">${esc(title)}</h1>${sub ? `<p class="page-sub">${esc(sub)}</p>` : ""}</div>${actions ? `<div class="page-actions">${actions}</div>` : ""}</header>`;
}

export function bar(pct, live = "", tone = "") {
  const w = Math.max(0, Math.min(100, Number(pct) || 0));
  return `<div class="bar ${tone}"><i${live ? ` data-live="${live}"` : ""} style="width:${w}%"></i></div>`;
}

// A fact card: label, a big value, optional bar and sub line; live names keep them fresh.
export function stat(label, value, { live = "", sub = "", subLive = "", barPct = null, barLive = "", cls = "" } = {}) {
  return `<div class="card stat ${cls}"><div class="stat-label">${esc(label)}</div>
<div class="stat-value"${live ? ` data-live="${live}"` : ""}>${esc(value)}</div>
${barPct === null ? "" : bar(barPct, barLive)}
${sub || subLive ? `<div class="stat-sub"${subLive ? ` data-live="${subLive}"` : ""}>${esc(sub)}</div>` : ""}</div>`;
}

export function empty(text, actionHtml = "", ico = "search") {
  return `<div class="empty">${icon(ico, "ico empty-ico")}<p>${esc(text)}</p>${actionHtml}</div>`;
}

export function grid(items, cls = "") {
  return `<div class="grid ${cls}">${items.join("")}</div>`;
}

export function textInput(id, S, placeholder, label, extra = "") {
  const v = S.form[id] ?? "";
  return `<label class="field"><span class="field-label">${esc(label)}</span><input type="text" class="input" id="${esc(id)}" data-form="${esc(id)}" value="${esc(v)}" placeholder="${esc(placeholder)}" autocomplete="off" spellcheck="false"${extra}></label>`;
}

export function select(id, options, value, act, label = "") {
  const opts = options.map((o) => `<option value="${esc(o.value)}"${String(o.value) === String(value) ? " selected" : ""}>${esc(o.label)}</option>`).join("");
  const sel = `<select class="select" id="${esc(id)}" data-act="${esc(act)}" data-arg="${esc(id)}"${label ? ` aria-label="${esc(label)}"` : ""}>${opts}</select>`;
  return label ? `<label class="field"><span class="field-label">${esc(label)}</span>${sel}</label>` : sel;
}

// A tiny line chart of values, as inline SVG.
export function sparkline(values, { max = 100, tone = "accent" } = {}) {
  const w = 220;
  const h = 48;
  if (values.length < 2) return "";
  const top = Math.max(max, ...values, 1);
  const pts = values.map((v, i) => `${((i / (values.length - 1)) * w).toFixed(1)},${(h - 3 - (Math.max(0, v) / top) * (h - 6)).toFixed(1)}`);
  return `<svg class="spark spark-${tone}" viewBox="0 0 ${w} ${h}" preserveAspectRatio="none" aria-hidden="true"><polyline points="${pts.join(" ")}" fill="none" stroke="currentColor" stroke-width="2" vector-effect="non-scaling-stroke"/></svg>`;
}

export function kv(rows) {
  return `<dl class="kv">${rows.map(([k, v, live]) => `<dt>${esc(k)}</dt><dd${live ? ` data-live="${live}"` : ""}>${esc(v)}</dd>`).join("")}</dl>`;
}

// Log lines (time, text), coloured by kind; native lines lose their own time prefix here.
export function logLines(lines) {
  return lines
    .map((l) => `<div class="log-line log-${esc(l.kind)}"><span class="log-time">${esc(l.time)}</span><span class="log-text">${esc(visible(stripStamp(l.text)))}</span></div>`)
    .join("");
}
