// Building blocks of the pages, as HTML text.
import { esc, stripStamp, visible } from "./util.mjs";
import { icon } from "./icons.mjs";
import { lastRanText } from "./state.mjs";
import { TASKS, labelOf } from "./commands.mjs";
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

// The UAC shield Windows puts on controls that need an administrator; only while not elevated.
export function adminShield(S) {
  return S && !S.admin ? `<span class="uac-shield" role="img" aria-label="Needs administrator" title="Needs administrator">${icon("shield", "ico ico-sm")}</span>` : "";
}

// "m:ss" (or "h:mm:ss") of a number of seconds.
export function elapsedText(seconds) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  const two = (n) => String(n).padStart(2, "0");
  return s >= 3600 ? `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}` : `${Math.floor(s / 60)}:${two(s % 60)}`;
}

// The running task's seconds now: the snapshot's count and the time since it came.
export function taskSeconds(S, now = Date.now()) {
  return (Number(S.taskSecs) || 0) + (S.taskSeenAt ? Math.max(0, (now - S.taskSeenAt) / 1000) : 0);
}

// Progress of the running task's countable work in percent, or null when it has none.
export function taskPercent(S) {
  const total = Number(S.taskTotal) || 0;
  return total > 0 ? Math.min(100, Math.round(((Number(S.taskDone) || 0) / total) * 100)) : null;
}

// What a running card shows: its step, the time it has run and, for countable work, a bar.
function runningState(S) {
  const pct = taskPercent(S);
  return `<div class="tool-run" role="status"><span class="lastran tool-state"><span class="spinner" aria-hidden="true"></span><span class="tool-step ellipsis" data-live="taskStep">${esc(S.taskStep || "Running…")}</span><span class="mono tool-time" data-live="taskTime">${esc(elapsedText(taskSeconds(S)))}</span></span>${
    pct === null ? "" : `<div class="bar bar-task" role="progressbar" aria-label="Progress" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${pct}"><i data-live="taskBar" style="width:${pct}%"></i></div>`
  }</div>`;
}

// A tool card: title, subtitle, risk chip, last ran, and its button.
// The button says what it runs: `action`, else the command's label.
export function toolCard(S, { title, sub, risk, cmd, primary = false, disabled = false, action = labelOf(cmd) }) {
  const running = S.busy && S.task === cmd;
  const off = disabled ? " disabled" : busyAttrs(S, cmd);
  return `<div class="card tool${primary ? " tool-primary" : ""}${running ? " tool-running" : ""}"${running ? ' aria-busy="true"' : ""}>
<div class="tool-head"><h3 class="tool-title">${esc(title)}${risk === "admin" ? adminShield(S) : ""}</h3>${riskChip(risk)}</div>
<p class="tool-sub">${esc(sub)}</p>
<div class="tool-foot">${running ? runningState(S) : `<span class="lastran" data-live="lastran" data-cmd="${esc(cmd)}">${esc(lastRanLabel(S, cmd))}</span>`}
<button class="btn ${primary ? "btn-primary" : "btn-ghost"}" data-act="go" data-arg="${esc(cmd)}"${off}>${esc(running ? "Running…" : action)}</button></div>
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
export function kv(rows) {
  return `<dl class="kv">${rows.map(([k, v, live]) => `<dt>${esc(k)}</dt><dd${live ? ` data-live="${live}"` : ""}>${esc(v)}</dd>`).join("")}</dl>`;
}

const PUBLIC_IP = /(Public IP )([^\s<]+)/g;

// Escaped text with the public IP blurred wherever it shows, as on its card: the address the
// snapshot names, and any address after "Public IP ".
export function hideSecrets(text, pubIp = app.S?.pubIp) {
  const reveal = (v) => `<span class="reveal" tabindex="0" title="Hover to reveal">${v}</span>`;
  let html = esc(text).replace(PUBLIC_IP, (_, lead, ip) => lead + reveal(ip));
  const ip = String(pubIp ?? "");
  if (/^[0-9a-f.:]{3,}$/i.test(ip) && html.includes(ip)) {
    html = html
      .split(/(<span class="reveal"[^>]*>.*?<\/span>)/)
      .map((part) => (part.startsWith('<span class="reveal"') ? part : part.split(esc(ip)).join(reveal(esc(ip)))))
      .join("");
  }
  return html;
}

// Log lines (time, text), coloured by kind; native lines lose their own time prefix here. A block
// of tool output is one line that folds open to its lines, in the order the tool wrote them.
export function logLines(lines) {
  return lines
    .map((l) => {
      const text = visible(stripStamp(l.text));
      if (Array.isArray(l.block) && l.block.length > 1) {
        const body = l.block.map((b) => hideSecrets(visible(stripStamp(b)))).join("\n");
        return `<div class="log-line log-${esc(l.kind)} log-block"><span class="log-time">${esc(l.time)}</span><details class="log-text"><summary>${hideSecrets(text)} <span class="dim">(${l.block.length} lines)</span></summary><pre class="log-pre">${body}</pre></details></div>`;
      }
      return `<div class="log-line log-${esc(l.kind)}"><span class="log-time">${esc(l.time)}</span><span class="log-text">${hideSecrets(text)}</span></div>`;
    })
    .join("");
}
