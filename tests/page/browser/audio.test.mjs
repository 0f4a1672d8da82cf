// The Audio page against the real host on a simulated PC with Equalizer APO: sliders and
// Apply put the chain into active.txt below the user's own config, a style preset writes its
// EQ, A/B goes dry and gives back exactly what played, and profiles save, share, import,
// load and delete.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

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
