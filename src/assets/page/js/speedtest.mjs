// The page's own speed test against a public speed-test host, with the engine's test as fallback.
import { app } from "./runtime.mjs";
import { native } from "./bridge.mjs";
import { pushLog } from "./state.mjs";
import { render, refresh, toast } from "./view.mjs";

export const SPEED_HOST = "https://speed.cloudflare.com";
export const DOWNLOAD_BYTES = 8000000;

// Mbps with one decimal: bits received / 10^6 / elapsed seconds (at least 0.05 s).
export function rateText(bytes, seconds) {
  return ((bytes * 8) / 1e6 / Math.max(0.05, seconds)).toFixed(1);
}

export async function runSpeedTest() {
  const S = app.S;
  if (S.spd.run) return;
  S.spd = { run: true, ping: "—", dl: "—", pct: 0 };
  render();
  try {
    const t0 = performance.now();
    const r = await fetch(`${SPEED_HOST}/__down?bytes=1000`, { cache: "no-store" });
    if (!r.ok) throw new Error(`HTTP ${r.status}`);
    await r.arrayBuffer();
    S.spd.ping = `${Math.round(performance.now() - t0)} ms`;
  } catch {
    native("pingCf");
  }
  refresh();
  try {
    const t0 = performance.now();
    const r = await fetch(`${SPEED_HOST}/__down?bytes=${DOWNLOAD_BYTES}`, { cache: "no-store" });
    if (!r.ok || !r.body) throw new Error(`HTTP ${r.status}`);
    const reader = r.body.getReader();
    let got = 0;
    let rate = "0.0";
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      got += value.length;
      rate = rateText(got, (performance.now() - t0) / 1000);
      S.spd.dl = rate;
      S.spd.pct = Math.min(1, got / DOWNLOAD_BYTES);
      refresh();
    }
    toast(`Speed test ${rate} Mbps`, "ok");
    pushLog(S, `Speed test ${rate} Mbps · ping ${S.spd.ping}`, "ok");
  } catch {
    native("speedTest");
    toast("Running speed test from the engine…", "inf");
  }
  S.spd.run = false;
  render();
}
