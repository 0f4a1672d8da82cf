// Pictures on the demo PC: the RAM history on Home, every fixed drive on Disk (the 2 TB D: game
// library too) with a measured folder opened in Explorer, and the health week with its axes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, nav, waitForSent, deliver } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ demo: true, machine: { elevated: false } });

test("Home draws the memory history the program keeps, with its axis and latest value", { skip }, async () => {
  const { page } = app;
  await nav(page, "overview");
  await page.waitForSelector("[data-live=ramChart] svg[role=img]");
  await page.waitForFunction(() => document.querySelectorAll("[data-live=ramChart] polyline, [data-live=ramChart] circle").length > 0);
  assert.match(await page.getAttribute("[data-live=ramChart] svg", "aria-label"), /^Memory in use: latest \d+%, lowest \d+%, highest \d+%/);
  assert.deepEqual(await page.locator("[data-live=ramChart] .chart-axis").allTextContents().then((t) => t.slice(0, 3)), ["100%", "50%", "0%"]);
});

test("Disk lists every fixed drive and opens a measured folder in Explorer", { skip }, async () => {
  const { page, host } = app;
  await nav(page, "storage");
  await page.waitForSelector(".drive");
  const letters = await page.locator(".drive .drive-letter").allTextContents();
  assert.deepEqual(letters, ["C:", "D:"]);
  assert.match(await page.textContent(".drive:nth-child(2) .drive-free"), /free of 1\.8 TB/);
  // The bars share one track: they end at the same point.
  const ends = await page.$$eval(".drive-bar", (bars) => bars.map((b) => Math.round(b.getBoundingClientRect().right)));
  assert.equal(new Set(ends).size, 1, `bar ends ${ends}`);

  await page.click('.page-head [data-act=go][data-arg="storageScan"]');
  await page.waitForSelector('.row.folder [data-arg="openFolder:0"]', { timeout: 30000 });
  const first = await page.getAttribute(".row.folder .row-title", "title");
  await page.click('.row.folder [data-arg="openFolder:0"]');
  await waitForSent(page, (c) => c.cmd === "openFolder" && c.key === "0", "openFolder 0");
  await page.waitForFunction(() => /Opened .* in Explorer\./.test(document.getElementById("activity-list")?.textContent || document.body.textContent));
  assert.equal(host.journal("open").at(-1)?.target, first);
});

test("the health week shows its axes, and a ping with no reply is a gap, not 0 ms", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  const now = Math.floor(Date.now() / 1000);
  const health = [0, 22, 25, 0, 19].map((ping, i) => ({ t: now - (5 - i) * 3600, ram: 40 + i, disk: 70, ping }));
  await page.evaluate(() => (window.__rgw.held = true));
  await deliver(page, { type: "state", edge: { health } });
  const ping = page.locator(".sparks .chart").nth(2);
  assert.match(await ping.locator("svg").getAttribute("aria-label"), /^Ping: latest 19 ms, lowest 19 ms, highest 25 ms, 2 readings missing$/);
  assert.equal(await ping.locator("polyline").count(), 1);
  assert.equal(await ping.locator("circle").count(), 1);
  assert.deepEqual(await ping.locator(".chart-axis").allTextContents(), ["60 ms", "30 ms", "0 ms", "5 h ago", "60 min ago"]);
  await page.evaluate(() => (window.__rgw.held = false));
});
