// The Games page against the real host on a simulated PC: a scan draws a card per game with
// its cover, a preset's "Tune now" writes the tune to the registry and Edge's Rollback takes
// it back; a hand-added game shows and is removed again.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const STEAM = "drives/C/Program Files (x86)/Steam/steamapps";
const manifest = (id, name, dir) => `"AppState"\n{\n\t"appid"\t\t"${id}"\n\t"name"\t\t"${name}"\n\t"installdir"\t\t"${dir}"\n}\n`;
const files = {
  [`${STEAM}/appmanifest_1962663.acf`]: manifest("1962663", "Call of Duty", "Call of Duty"),
  [`${STEAM}/common/Call of Duty/cod.exe`]: "c".repeat(4000),
  [`${STEAM}/appmanifest_892970.acf`]: manifest("892970", "Valheim", "Valheim"),
  [`${STEAM}/common/Valheim/valheim.exe`]: "v".repeat(3000),
  "drives/C/ProgramData/Riot Games/Metadata/valorant.live/valorant.live.product_settings.yaml":
    'product_install_full_path: "C:/Riot Games/VALORANT/live"\nshortcut_name: "VALORANT.lnk"\n',
  "drives/C/Riot Games/VALORANT/live/ShooterGame/Binaries/Win64/VALORANT-Win64-Shipping.exe": "x".repeat(2000),
  "commands.json": JSON.stringify([
    { match: ".*powercfg /getactivescheme", exit: 0, output: "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)" },
    { match: ".*", exit: 0 },
  ]),
  "registry/HKEY_CURRENT_USER.reg": 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Mouse]\r\n"MouseSpeed"="1"\r\n',
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine: { dialogAnswer: "yes", elevated: true }, files });

const hkcu = () => fs.readFileSync(path.join(app.host.machineDir, "registry/HKEY_CURRENT_USER.reg"), "utf8");
const card = (page, name) => page.locator(".card.game:not(.preset)", { has: page.locator(".game-name", { hasText: new RegExp(`^${name}$`) }) });

// The predicate runs in the page, so it names its command itself.
async function confirmed(page, click, wasSent, what) {
  await page.click(click);
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await waitForSent(page, wasSent, what);
}

test("scan, cards with covers, tune a game, then roll it back", { skip }, async () => {
  const { page } = app;
  await nav(page, "games");
  await page.click('.page-head [data-act=go][data-arg="scanGames"]');
  await waitForSent(page, (c) => c.cmd === "scanGames", "scanGames");
  await acksUntil(page, /Found 3 games\./);
  await page.waitForSelector(".card.game:not(.preset)");
  assert.deepEqual(await page.locator(".card.game:not(.preset) .game-name").allTextContents(), ["Call of Duty", "Valheim", "VALORANT"]);
  // Store images fall back to the poster offline, so the covers are read from the saved library.
  const store = fs.readFileSync(path.join(app.host.machineDir, "drives/C/Users/Gamer/AppData/Local/Rigwarden/rgw.store"), "utf8");
  const covers = Object.fromEntries(store.split("\n").filter((l) => l.startsWith("game ")).map((l) => l.slice(5).split("\t")).map((f) => [f[1], f[2]]));
  assert.match(covers.Valheim, /^https:\/\/[^/]+\/steam\/apps\/892970\/header\.jpg$/);
  assert.equal(covers.VALORANT, "covers/val.jpg");
  assert.equal(await card(page, "VALORANT").locator(".poster-name").textContent(), "VALORANT");
  await card(page, "VALORANT").locator(".cover img").waitFor({ state: "attached" });

  await confirmed(page, '.card.preset [data-act=tuneGame][data-arg="cod"]', (c) => c.cmd === "gameTune" && c.key === "cod", "gameTune");
  await until("the tune", () => hkcu().includes("DISABLEDXMAXIMIZEDWINDOWEDMODE"));
  await acksUntil(page, /Tune applied for Call of Duty\./);

  await nav(page, "edge");
  await confirmed(page, '[data-act=go][data-arg="rollback"]', (c) => c.cmd === "rollback", "rollback");
  await until("the rollback", () => !hkcu().includes("DISABLEDXMAXIMIZEDWINDOWEDMODE") && !hkcu().includes("AllowAutoGameMode"));
  await acksUntil(page, /Rolled back the last tune snapshot\./);
});

test("add a game by hand, then remove it", { skip }, async () => {
  const { page } = app;
  await nav(page, "games");
  await page.fill("#addName", "Blaster Arena");
  await page.click('[data-act=go][data-arg="addGame"]');
  await waitForSent(page, (c) => c.cmd === "addGame" && c.key === "Blaster Arena", "addGame");
  await acksUntil(page, /Added Blaster Arena/);
  await card(page, "Blaster Arena").waitFor();
  assert.equal(await card(page, "Blaster Arena").locator(".game-path").textContent(), "custom:Blaster Arena");
  await card(page, "Blaster Arena").locator('[data-act=delGame]').click();
  await waitForSent(page, (c) => c.cmd === "delGame" && c.key === "usr_blasterarena", "delGame");
  await acksUntil(page, /Removed custom game\./);
  await card(page, "Blaster Arena").waitFor({ state: "detached" });
});
