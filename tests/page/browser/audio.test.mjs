// The Audio page against the real host on a simulated PC with Equalizer APO: sliders and
// Apply put the chain into active.txt below the user's own config, a style preset writes its
// EQ, A/B goes dry and gives back exactly what played, and profiles save, share, import,
// load and delete.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until, sent } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";
import { chainOf, PACK_ORDER } from "../../../src/assets/page/js/audio.mjs";

const APO = "drives/C/Program Files/EqualizerAPO";
const HEADSET = "{0.0.0.00000000}.{6a1c0b2e-7d41-4c55-9a0e-1f2d3c4b5a60}";
const MIC = "{0.0.1.00000000}.{5e4d3c2b-1a09-4f8e-b7d6-c5b4a3928170}";
const files = {
  [`${APO}/config/config.txt`]: "# my own correction\nPreamp: -3 dB\n",
  [`${APO}/EqualizerAPO.dll`]: "MZ",
  [`${APO}/DeviceSelector.exe`]: "MZ",
};
const machine = {
  dialogAnswer: "yes",
  elevated: true,
  audio: {
    playback: [{ id: HEADSET, name: "Headset (Arctis 7)" }],
    recording: [{ id: MIC, name: "Microphone (Arctis 7)" }],
    defaults: { playback: HEADSET, recording: MIC },
  },
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine, files });

const read = (rel) => {
  try {
    return fs.readFileSync(path.join(app.host.machineDir, rel), "utf8");
  } catch {
    return "";
  }
};
const active = () => read(`${APO}/config/RGW/active.txt`);

test("mix desk: sliders, Apply mix, the chain in active.txt; a preset; A/B", { skip }, async () => {
  const { page } = app;
  await nav(page, "audio");
  await page.locator("#eq-steps").fill("10");
  await page.locator("#eq-hpf").fill("120");
  await page.click('[data-act=go][data-arg="audioCustom"]');
  await waitForSent(page, (c) => c.cmd === "audioCustom" && c.key.startsWith("RGWEQ2|"), "audioCustom");
  await until("the chain", () => active().includes("Filter: ON PK Fc 2500 Hz Gain 8.20 dB"));
  assert.match(active(), /Filter: ON HPQ Fc 120\.00 Hz Q 0\.707/);
  const config = read(`${APO}/config/config.txt`);
  assert.ok(config.startsWith("# --- RGW BEGIN ---\nInclude: RGW\\active.txt\n# --- RGW END ---\n\n# my own correction\n"), config);

  await page.click('[data-act=audioStyle][data-arg="night"]');
  await page.click('[data-act=go][data-arg="audioPreset"]');
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await waitForSent(page, (c) => c.cmd === "audioPreset", "audioPreset");
  await until("the night EQ", () => active().startsWith("# Rigwarden original EQ \u2014 night\n"));
  const night = active();

  await page.click('[data-act=go][data-arg="audioAb"]');
  await until("the dry side", () => active() === "# RGW A/B \u2014 dry (bypass)\n");
  await page.click('[data-act=go][data-arg="audioAb"]');
  await until("the wet side", () => active() === night);
  await acksUntil(page, /A\/B: WET/);
});

// The Filter lines of a chain as [type, Fc, gain or null, Q].
const filterLines = (text) =>
  [...text.matchAll(/^Filter: ON (\w+) Fc ([\d.]+) Hz(?: Gain (-?[\d.]+) dB)? Q ([\d.]+)$/gm)].map((m) => [m[1], Number(m[2]), m[3] === undefined ? null : Number(m[3]), Number(m[4])]);

test("the desk shows what plays: the curve is the chain the core writes, the A/B side, auto headroom, calls ducking kept", { skip }, async () => {
  const { page } = app;
  await nav(page, "audio");
  // Auto preamp on: the headroom slider is set by it and cannot be moved.
  assert.equal(await page.isDisabled("#eq-pre"), !!(await page.locator('[data-act=eqFlag][data-arg=auto][aria-checked=true]').count()));
  if (!(await page.isDisabled("#eq-pre"))) await page.click("[data-act=eqFlag][data-arg=auto]");
  assert.equal(await page.isDisabled("#eq-pre"), true);
  const before = await page.getAttribute("#eq-curve polyline", "points");
  await page.locator("#eq-air").fill("4");
  await page.locator("#eq-harsh").fill("8");
  assert.notEqual(await page.getAttribute("#eq-curve polyline", "points"), before, "the curve follows a slider");

  // Calls ducking on, then Apply mix: the chain the core wrote is the one the curve was drawn from.
  if ((await page.getAttribute("[data-act=audioFx][data-arg=duck]", "aria-checked")) !== "true") {
    await page.click("[data-act=audioFx][data-arg=duck]");
    await page.waitForSelector("[data-act=audioFx][data-arg=duck][aria-checked=true]");
  }
  const applied = (await sent(page)).filter((c) => c.cmd === "audioCustom").length;
  await page.click('[data-act=go][data-arg="audioCustom"]');
  await page.waitForFunction((n) => window.__rgw.commands().filter((c) => c.cmd === "audioCustom").length > n, applied);
  const sentMix = (await sent(page)).filter((c) => c.cmd === "audioCustom").pop();
  const fields = sentMix.key.split("|");
  const mix = Object.fromEntries(PACK_ORDER.map((k, i) => [k, Number(fields[3 + i])]));
  await until("the written chain", () => active().includes("Filter: ON HSC Fc 11000 Hz Gain 4.00 dB"));
  const want = chainOf(mix);
  assert.deepEqual(filterLines(active()), want.filters.map((f) => [f.type, f.fc, f.gain ?? null, f.q]));
  assert.match(active(), new RegExp(`^Preamp: ${want.pre.toFixed(2)} dB$`, "m"));
  await page.waitForFunction(() => /^Your mix for /.test(document.querySelector("[data-live=audioPlaying]")?.textContent || ""));
  assert.match(await page.textContent(".page-sub"), /^Playing: Your mix for /);

  // Apply style explains itself and leaves calls ducking as it was.
  assert.match(await page.textContent("#desk-explain"), /Lower other sounds during calls/);
  await page.click('[data-act=audioStyle][data-arg="balanced"]');
  await page.click('[data-act=go][data-arg="audioPreset"]');
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await until("the balanced EQ", () => active().startsWith("# Rigwarden original EQ \u2014 balanced\n"));
  await page.waitForSelector('.style-card[data-arg=balanced] .tag-good');
  assert.equal(await page.getAttribute("[data-act=audioFx][data-arg=duck]", "aria-checked"), "true");
  assert.doesNotMatch(await page.textContent(".page-sub"), /reset|balanced|:mix/);

  // A/B: the page says which side is live.
  await page.click('[data-act=go][data-arg="audioAb"]');
  await page.waitForFunction(() => /dry/.test(document.getElementById("ab-state")?.textContent || ""));
  assert.equal(await page.getAttribute('[data-act=go][data-arg="audioAb"]', "aria-pressed"), "true");
  await page.click('[data-act=go][data-arg="audioAb"]');
  await page.waitForFunction(() => /the mix plays/.test(document.getElementById("ab-state")?.textContent || ""));
});

test("profiles: save, share, import, load, delete", { skip }, async () => {
  const { page } = app;
  await nav(page, "audio");
  await page.fill("#profName", "Ranked");
  await page.click('[data-act=go][data-arg="audioSave"]');
  await waitForSent(page, (c) => c.cmd === "audioSave" && c.key === "Ranked", "audioSave");
  await acksUntil(page, /Saved audio profile "Ranked"\. Share code copied\./);
  const row = (name) => page.locator(".row.profile", { has: page.locator(".row-title", { hasText: new RegExp(`^${name}$`) }) });
  await row("Ranked").waitFor();

  await row("Ranked").locator('[data-act=profile][data-arg^="audioShare:"]').click();
  await acksUntil(page, /Share code copied: RGWA1-/);

  await page.fill("#shareCode", "RGWA1 cod steps 21AC abc");
  await page.click('[data-act=go][data-arg="audioImport"]');
  await acksUntil(page, /Imported abc and applied it\./);
  await row("abc").waitFor();
  assert.match(read("drives/C/Users/Gamer/AppData/Local/Rigwarden/rgw.store"), /\naudio abc_imp\tabc\tcod\tsteps\t1\t0\t0\t2\n/);

  await row("Ranked").locator('[data-act=profile][data-arg^="audioLoad:"]').click();
  await acksUntil(page, /Loaded audio profile Ranked/);

  await row("abc").locator('[data-act=profile][data-arg^="audioDel:"]').click();
  await acksUntil(page, /Deleted audio profile\./);
  await row("abc").waitFor({ state: "detached" });
  await row("Ranked").waitFor();
});

test("Open device selector opens Equalizer APO's selector without asking the installer's question", { skip }, async () => {
  const { page } = app;
  await nav(page, "audio");
  const button = page.locator('[data-act=go][data-arg="deviceSelector"]');
  await button.waitFor();
  assert.equal(await page.locator('[data-act=go][data-arg="installApo"]').count(), 0);
  await button.click();
  await waitForSent(page, (c) => c.cmd === "deviceSelector", "deviceSelector");
  await acksUntil(page, /Device Selector opened\. Tick your headset, then Apply mix\./);
  assert.equal(await page.locator(".modal").count(), 0);
});
