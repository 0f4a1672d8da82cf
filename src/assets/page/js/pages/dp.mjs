// Discord Protection: a host element that the protection tab's own script draws into.
import { esc } from "../util.mjs";

export const DP_MISSING = "Discord Protection UI did not load. Make sure ui/discord-protect/dp.js is next to the app.";

export function dpPage() {
  return `<div id="dp-host" class="dp-host"></div>`;
}

// Mounts the tab into its host; shows an error text when the script is absent or throws.
export function mountDp(host) {
  if (!host) return;
  const tab = globalThis.RGWDiscordProtect;
  if (!tab || typeof tab.mount !== "function") {
    host.innerHTML = `<div class="card dp-error">${esc(DP_MISSING)}</div>`;
    return;
  }
  try {
    tab.mount(host);
  } catch (err) {
    host.innerHTML = `<div class="card dp-error">${esc("Discord Protection failed to load: " + (err && err.message ? err.message : String(err)))}</div>`;
  }
}
