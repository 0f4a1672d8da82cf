// The clean and storage pages against the real host on a simulated PC: scan, rows with their
// sizes, a tick, Clean selected through both confirmations, the result in the activity panel,
// the quarantine restore putting the files back on disk, and the largest folders of C:.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const LOCAL = "drives/C/Users/Gamer/AppData/Local";
const files = {
  [`${LOCAL}/Temp/setup.log`]: "t".repeat(2000),
  [`${LOCAL}/Temp/sub/x.tmp`]: "t".repeat(500),
  "drives/C/Windows/Temp/update.log": "w".repeat(1000),
  "drives/C/Windows/Prefetch/GAME.EXE-1.pf": "p".repeat(300),
  "drives/C/Games/big.pak": "g".repeat(4 * 1024 * 1024),
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
// The system folders the clean takes from are given to this standard user, so the clean itself is what is seen.
const machine = { dialogAnswer: "yes", writableFolders: ["C:\\Windows\\Temp", "C:\\Windows\\Prefetch"] };
const app = skip ? {} : useApp({ machine, files });

const onDisk = (rel) => fs.existsSync(path.join(app.host.machineDir, rel));

const row = (page, name) => page.locator(".scan-row", { has: page.locator(".row-title", { hasText: new RegExp(`^${name}$`) }) });

// Presses a tool of the page's confirmation set and answers its box with yes.
async function runConfirmed(page, cmd, wasSent) {
  await page.click(`.tool [data-act=go][data-arg="${cmd}"]`);
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await waitForSent(page, wasSent, cmd);
}

test("scan, tick, clean selected, then restore the quarantine", { skip }, async () => {
  const { page } = app;
  await nav(page, "clean");
  assert.match(await page.textContent("#main"), /Nothing measured yet/);
  await page.click('button[data-arg="scan"]:has-text("Run scan")');
  await waitForSent(page, (c) => c.cmd === "scan", "scan");
  await page.waitForSelector(".scan-row");

  assert.equal(await row(page, "User Temp").locator(".size").textContent(), "2.4 KB");
  assert.equal(await row(page, "Windows Temp").locator(".size").textContent(), "1000.0 B");
  assert.equal(await row(page, "Prefetch").locator(".size").textContent(), "300.0 B");
  assert.equal(await row(page, "User Temp").locator("input").isChecked(), true);
  assert.equal(await row(page, "Prefetch").locator("input").isChecked(), false);

  await row(page, "Prefetch").locator("input").click();
  await waitForSent(page, (c) => c.cmd === "scanToggle" && c.key === "2", "scanToggle 2");
  await page.waitForFunction(() => [...document.querySelectorAll(".scan-row")].some((r) => /Prefetch/.test(r.textContent) && r.querySelector("input").checked));

  // User Temp and LocalAppData Temp are one folder: it counts once, on the page and in the box.
  await page.waitForFunction(() => /\d+ selected · 3\.7 KB/.test(document.querySelector(".scan-total")?.textContent || ""));
  await runConfirmed(page, "cleanSelected", (c) => c.cmd === "cleanSelected");
  await until("the clean", () => !onDisk(`${LOCAL}/Temp/setup.log`) && !onDisk("drives/C/Windows/Prefetch/GAME.EXE-1.pf"));
  const box = app.host.journal("messageBox").find((b) => b.title === "Clean selected");
  assert.match(box.text, /^Clean ~3\.7 KB\?\nFiles move to %LOCALAPPDATA%\\Rigwarden\\Quarantine \(restoreable\)\./);
  assert.equal(onDisk(`${LOCAL}/Temp`), true, "the target folder itself stays");
  // The table is measured again at the end of the clean; the page draws it at the next acknowledgement.
  await acksUntil(page, () => document.querySelector(".scan-row .size")?.textContent === "0.0 B");
  // The panel shows the newest log line of each acknowledgement: the clean's last notice.
  assert.match(await page.textContent("#activity-list"), /Freed ~3\.7 KB \(quarantined\)/);

  await runConfirmed(page, "quarantineRestore", (c) => c.cmd === "quarantineRestore");
  await until("the restore", () => onDisk(`${LOCAL}/Temp/sub/x.tmp`) && onDisk("drives/C/Windows/Prefetch/GAME.EXE-1.pf"));
  assert.equal(fs.readFileSync(path.join(app.host.machineDir, LOCAL, "Temp/setup.log"), "utf8"), "t".repeat(2000));
  await acksUntil(page, () => /Restored quarantine session \d{8}-\d{6}/.test(document.getElementById("activity-list").textContent));
  // The rows measured before the restore are marked out of date, with a rescan at hand.
  await page.waitForSelector(".scan-stale-note");
  assert.match(await page.textContent("[data-live=status]"), /Files restored\. Scan again/);
  await page.click('.scan-stale-note [data-arg="scan"]');
  await page.waitForSelector(".scan-stale-note", { state: "detached" });
  assert.equal(await row(page, "User Temp").locator(".size").textContent(), "2.4 KB");
});

test("the storage page lists the largest folders of C:", { skip }, async () => {
  const { page } = app;
  await nav(page, "storage");
  await page.click('[data-act=go][data-arg="storageScan"]');
  await waitForSent(page, (c) => c.cmd === "storageScan", "storageScan");
  await page.waitForSelector(".row.folder");
  const paths = await page.locator(".row.folder .row-title").allTextContents();
  for (const p of ["C:\\Games", "C:\\Users", "C:\\Windows"]) assert.ok(paths.includes(p), `${p} in ${paths.join(", ")}`);
  assert.equal(await page.locator(".row.folder", { hasText: "C:\\Games" }).locator(".size").textContent(), "4.0 MB");
  await acksUntil(page, /Storage scan complete\./);
});
