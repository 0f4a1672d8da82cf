// Keys the page keeps from the browser: developer tools and view-source shortcuts.

export function isBlockedKey(e) {
  const k = String(e.key || "").toLowerCase();
  if (e.key === "F12") return true;
  if (e.ctrlKey && e.shiftKey && ["i", "j", "c"].includes(k)) return true;
  return !!e.ctrlKey && !e.shiftKey && k === "u";
}
