// The Windows build's own page host: rigwarden.exe under Wine opened this address (its bridge,
// with the run's token) and the host's Chromium loads it. Started by tests/win32/page_smoke.sh:
//   RGW_EXE_URL   the address the program opened
//   RGW_EXE_DATA  the program's data folder, seen from this side
//   RGW_EXE_TEMP_BYTES  bytes the script put in the account's Temp folder for the scan to find
//   RGW_EXE_ASSETS  the program's asset sources (covers, protection tab files)
//   RGW_SHOTS     where the screenshot goes
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { openBrowser, watchErrors } from "../lib/browser.mjs";
import { probe } from "../lib/probe.mjs";
import { nav, waitForMessage, waitForSent, acksUntil, received } from "../lib/ui.mjs";

const URL_ = process.env.RGW_EXE_URL;
const DATA = process.env.RGW_EXE_DATA;
const skip = URL_ && DATA ? false : "run by tests/win32/page_smoke.sh";

// "4.0 KB" and the like back to bytes.
function bytes(size) {
  const m = /^(\d+\.\d) (B|KB|MB|GB|TB)$/.exec(size.trim());
  assert.ok(m, `a size: ${size}`);
  return Number(m[1]) * 1024 ** ["B", "KB", "MB", "GB", "TB"].indexOf(m[2]);
}

let browser;
after(() => browser?.close());

test("the exe's page loads, shows its figures, runs an inline command and a task, and exits", { skip }, async () => {
  browser = await openBrowser();
  const page = await browser.context.newPage();
  await page.addInitScript(probe);
  const errors = watchErrors(page);
  const response = await page.goto(URL_);
  await page.waitForSelector(".nav .nav-item");
  // The same bridge as the host's: no cookie for other ports of 127.0.0.1, no framing by them.
  assert.deepEqual(await browser.context.cookies(), []);
  assert.equal(response.headers()["content-security-policy"], "frame-ancestors 'none'");
  assert.equal(response.headers()["referrer-policy"], "no-referrer");
  // The program's own page and files, though the exe's ui folder holds an older page and takes no files.
  assert.notEqual(await page.title(), "older release");
  for (const asset of ["covers/fn.jpg", "discord-protect/dp.js", "discord-protect/dp.css"]) {
    const got = await page.evaluate(async (a) => {
      const r = await fetch(a + location.search);
      return { status: r.status, bytes: Array.from(new Uint8Array(await r.arrayBuffer())) };
    }, asset);
    assert.equal(got.status, 200, asset);
    assert.ok(Buffer.from(got.bytes).equals(fs.readFileSync(path.join(process.env.RGW_EXE_ASSETS, asset))), `${asset} is the program's own`);
  }

  // State rendered: the version, the machine's name and its memory load from Windows.
  await waitForMessage(page, "state", 1, 0);
  await page.waitForFunction(() => /^\d+%$/.test(document.querySelector("[data-live=ramStat]")?.textContent || ""));
  assert.match(await page.textContent(".chip-ver"), /^v1\.15\.\d{6}\.\d{4}$/);
  assert.match(await page.textContent("[data-live=host]"), /^[A-Za-z0-9-]+$/);
  const ram = Number((await page.textContent("[data-live=ramStat]")).slice(0, -1));
  assert.ok(ram > 0 && ram <= 100, `memory load ${ram}%`);

  // An inline command: its acknowledgement carries its notice, and its file is written.
  const settings = path.join(DATA, "settings.json");
  const before = fs.existsSync(settings) ? fs.statSync(settings).mtimeMs : 0;
  const acks = await received(page, "ack");
  await page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "saveSettings" })));
  await waitForMessage(page, "ack", 1, acks);
  await page.waitForFunction(() => /Saved\./.test(document.getElementById("activity-list").textContent));
  assert.ok(fs.statSync(settings).mtimeMs >= before, "settings.json saved");
  assert.doesNotThrow(() => JSON.parse(fs.readFileSync(settings, "utf8")));

  // A task: the scan measures the prefix's folders; its rows and its notice come back.
  await nav(page, "clean");
  await page.click('button[data-arg="scan"]:has-text("Run scan")');
  await waitForSent(page, (c) => c.cmd === "scan", "scan");
  await acksUntil(page, /Scan complete\. ~\d+\.\d (B|KB|MB|GB|TB) \(this account\)/, 60000);
  await waitForMessage(page, "state");
  const userTemp = await page.locator(".scan-row", { has: page.locator(".row-title", { hasText: /^User Temp$/ }) }).locator(".size").textContent();
  assert.ok(bytes(userTemp) >= Number(process.env.RGW_EXE_TEMP_BYTES || 0), `User Temp measured ${userTemp}`);
  await page.screenshot({ path: path.join(process.env.RGW_SHOTS || ".", "exe-clean.png") });

  assert.deepEqual(errors, []);
  assert.deepEqual(browser.outside, [], "no request leaves this machine");
  // Last, the page's exit command; page_smoke.sh then sees the program end by itself.
  const delivered = page.waitForResponse((r) => r.url().includes("/msg") && /"exit"/.test(r.request().postData() || ""));
  await page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "exit" })));
  assert.ok((await delivered).ok(), "the exit command reached the program");
});
