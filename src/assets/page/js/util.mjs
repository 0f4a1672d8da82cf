// Small helpers shared by every module: HTML escaping, number formatting, clock texts.

const ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

// Escapes a value for use in HTML text or a quoted attribute.
export function esc(value) {
  return String(value ?? "").replace(/[&<>"']/g, (c) => ESC[c]);
}

// Characters that change how a name reads without being seen (controls, bidirectional
// overrides and isolates, zero-width and other invisible format characters); the
// Discord Protection tab and the fallback window write out the same ones. Tabs and
// line breaks of the program's own lines read as the space they are.
const INVISIBLE = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u00ad\u061c\u115f\u1160\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\u3164\ufe00-\ufe0f\ufeff\ufff9-\ufffb]/g;

// An outside name for display: each invisible character written out, as \u202E.
export function visible(value) {
  return String(value ?? "").replace(INVISIBLE, (c) => "\\u" + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0"));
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
