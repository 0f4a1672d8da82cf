// The Edge page's overlay, shader cache and config vault cards against the real host on a
// simulated PC: closing overlays ends only the closable ones, a vault row works on its own
// game (the queue game selector stays), and a restore can be taken back.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const LOCAL = "drives/C/Users/Gamer/AppData/Local";
const VAL = `${LOCAL}/VALORANT/Saved/Config/Windows/GameUserSettings.ini`;
const files = {
  [VAL]: "FrameRateLimit=240",
  [`${LOCAL}/NVIDIA/DXCache/a.bin`]: "x".repeat(2048),
};
const processes = [
  { pid: 2216, name: "Discord.exe", workingSet: 1000 },
  { pid: 6120, name: "GameBar.exe", workingSet: 1000 },
  { pid: 7004, name: "GameOverlayUI.exe", workingSet: 1000 },
];
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine: { dialogAnswer: "yes", processes }, files });

const read = (rel) => fs.readFileSync(path.join(app.host.machineDir, rel), "utf8");
const row = (page, name) => page.locator(".card.edge-card .row", { has: page.locator(".row-title", { hasText: new RegExp(`^${name}$`) }) });

async function confirmed(page, click, wasSent, what) {
  await page.click(click);
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await waitForSent(page, wasSent, what);
}

test("overlay radar, then closing the fighting overlays", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  await page.click('[data-act=go][data-arg="overlayScan"]');
  await acksUntil(page, /Overlay radar: 3 overlays running/);
  await confirmed(page, '[data-act=go][data-arg="closeOverlays"]', (c) => c.cmd === "closeOverlays", "closeOverlays");
  await acksUntil(page, /Closed 2 overlay process\(es\)\. Discord was left running\./);
  await row(page, "Xbox Game Bar").locator(".tag", { hasText: /^off$/ }).waitFor();
  assert.equal(await row(page, "Steam overlay").locator(".tag").textContent(), "off");
  assert.equal(await row(page, "Discord overlay").locator(".tag").textContent(), "RUNNING");
});

test("shader caches are measured and cleared", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  await page.click('[data-act=go][data-arg="shaderScan"]');
  await acksUntil(page, /Shader caches: 2\.0 KB across 1 folders\./);
  await confirmed(page, '[data-act=go][data-arg="shaderClear"]', (c) => c.cmd === "shaderClear", "shaderClear");
  await acksUntil(page, /Cleared 2\.0 KB of shader cache\./);
  assert.equal(fs.existsSync(path.join(app.host.machineDir, `${LOCAL}/NVIDIA/DXCache/a.bin`)), false);
});

test("a vault row backs up, restores and takes back its own game", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  const chosen = await page.locator("#pendingGame").inputValue();
  await row(page, "Valorant").locator('[data-arg="vaultBackup:val"]').click();
  await waitForSent(page, (c) => c.cmd === "vaultBackup" && c.key === "val", "vaultBackup");
  await acksUntil(page, /Backed up Valorant configs\./);
  assert.equal(read(`${LOCAL}/Rigwarden/vault/val/Windows/GameUserSettings.ini`), "FrameRateLimit=240");
  assert.equal(await page.locator("#pendingGame").inputValue(), chosen);

  fs.writeFileSync(path.join(app.host.machineDir, VAL), "FrameRateLimit=0");
  await confirmed(page, '[data-arg="vaultRestore:val"]', (c) => c.cmd === "vaultRestore" && c.key === "val", "vaultRestore");
  await acksUntil(page, /Restored Valorant configs\. Restart the game\./);
  assert.equal(read(VAL), "FrameRateLimit=240");

  await row(page, "Valorant").locator('[data-arg="vaultTakeBack:val"]').waitFor();
  await confirmed(page, '[data-arg="vaultTakeBack:val"]', (c) => c.cmd === "vaultTakeBack" && c.key === "val", "vaultTakeBack");
  await acksUntil(page, /Put back the Valorant configs from before the restore\./);
  assert.equal(read(VAL), "FrameRateLimit=0");
  await row(page, "Valorant").locator('[data-arg="vaultTakeBack:val"]').waitFor({ state: "detached" });
});
