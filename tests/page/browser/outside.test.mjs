// The page opened in a plain browser, outside any host: commands answer locally after 500 ms.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { buildPage } from "../lib/build.mjs";
import { openBrowser, watchErrors } from "../lib/browser.mjs";

let browser;
let dir;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "rgw-plain-"));
  buildPage(dir);
  browser = await openBrowser();
});

after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test("outside a host a command is answered by a local log line and toast", async () => {
  const page = await browser.context.newPage();
  const errors = watchErrors(page);
  await page.goto(pathToFileURL(path.join(dir, "app.html")).href);
  await page.waitForSelector(".nav .nav-item");
  assert.equal(await page.evaluate(() => !!(window.chrome && window.chrome.webview)), false);
  await page.click('.tool [data-act=go][data-arg="scan"]');
  assert.match(await page.textContent("#activity-list"), /Scan started\.\.\./);
  await page.waitForSelector("#activity-list >> text=Scan complete.");
  await page.waitForSelector(".toast >> text=Scan complete.");
  assert.equal(await page.getAttribute("body", "data-bg"), "spooky", "the autumn switch only acts inside the host; the defaults stand");
  assert.equal(await page.evaluate(() => localStorage.getItem("rgw_spooky_2026")), "1");
  await page.click('.nav-item[data-arg="dp"]');
  // Outside a host the protection tab draws itself but asks the native side nothing.
  await page.waitForSelector("#dp-host.dp-root >> text=Not scanned yet");
  assert.match(await page.textContent("#dp-host"), /RGW hunts down token stealers hiding on your PC\./);
  assert.deepEqual(errors, []);
  assert.deepEqual(browser.outside, []);
  await page.close();
});

test("without the protection tab script the page says how to fix it", async () => {
  fs.rmSync(path.join(dir, "discord-protect"), { recursive: true, force: true });
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(path.join(dir, "app.html")).href);
  await page.click('.nav-item[data-arg="dp"]');
  assert.equal((await page.textContent("#dp-host")).trim(), "Discord Protection UI did not load. Make sure ui/discord-protect/dp.js is next to the app.");
  await page.close();
});

test("a protection tab script that throws while mounting is reported on its page", async () => {
  fs.mkdirSync(path.join(dir, "discord-protect"), { recursive: true });
  fs.writeFileSync(path.join(dir, "discord-protect", "dp.js"), "window.RGWDiscordProtect = { mount() { throw new Error('boom'); } };\n");
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(path.join(dir, "app.html")).href);
  await page.click('.nav-item[data-arg="dp"]');
  assert.equal((await page.textContent("#dp-host")).trim(), "Discord Protection failed to load: boom");
  await page.close();
});
