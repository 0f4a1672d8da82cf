// Small helpers shared by every module: HTML escaping, number formatting, clock texts.

const ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

// Escapes a value for use in HTML text or a quoted attribute.
export function esc(value) {
  return String(value ?? "").replace(/[&<>"']/g, (c) => ESC[c]);
}

function pad2(n) {
  return String(n).padStart(2, "0");
}

// hh:mm:ss of a time in ms since the epoch, local clock.
export function clockText(ms) {
  const d = new Date(ms);
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
}

// Native log lines carry their own "[hh:mm:ss] " prefix; the panel shows its own time column.
export function stripStamp(text) {
  return String(text ?? "").replace(/^\[\d\d:\d\d:\d\d\]\s?/, "");
}

export function initials(name) {
  const words = String(name ?? "").trim().split(/\s+/).filter(Boolean);
  if (!words.length) return "?";
  const first = [...words[0]][0] ?? "";
  const second = words.length > 1 ? [...words[1]][0] ?? "" : [...words[0]][1] ?? "";
  return (first + second).toUpperCase();
}

export function cut(text, max) {
  const s = String(text ?? "");
  return s.length > max ? s.slice(0, max) : s;
}
