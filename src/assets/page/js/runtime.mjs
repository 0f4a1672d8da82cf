// The running page: its state object and the hooks modules use to reach each other.
export const app = {
  S: null,
  lastFit: "",
  resetScroll: false,
  bgKey: "",
};

// Is a text field (other than the palette's) being typed in?
export function textInputFocused() {
  const el = globalThis.document?.activeElement;
  if (!el || el.id === "pal-input") return false;
  if (el.tagName === "TEXTAREA") return true;
  if (el.tagName !== "INPUT") return false;
  return ["text", "search", "url", "email", "password", "number", "tel", ""].includes((el.getAttribute("type") || "").toLowerCase());
}
