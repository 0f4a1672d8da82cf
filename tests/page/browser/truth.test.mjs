// What the page says is what happened: each command's own answer, task outcomes when tasks end,
// the running task, values in place, quiet page opens, and the connection to the program.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, nav, sent, waitForSent, waitForMessage, received } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const LOCAL = "drives/C/Users/Gamer/AppData/Local";
const files = {
  [`${LOCAL}/Temp/setup.log`]: "t".repeat(3000),
  // SFC takes a while, so the busy state can be seen and a second command refused.
  "commands.json": JSON.stringify([
    { match: "cmd\\.exe /C sfc /scannow", exit: 0, output: "Verification 100% complete.", delayMs: 2500 },
    { match: ".*", exit: 0, output: "" },
  ]),
  "http/api.ipify.org.json": JSON.stringify([{ path: "/", body: "198.51.100.7" }]),
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine: { elevated: true, dialogAnswer: "yes" }, files });

const toasts = (page) => page.locator(".toast").evaluateAll((els) => els.map((e) => [e.className, e.dataset.text]));

test("opening the page, Edge or Audio, or ticking a box shows no toast", { skip }, async () => {
  const { page } = app;
  assert.deepEqual(await toasts(page), [], "page open");
  for (const id of ["edge", "audio"]) {
    const acks = await received(page, "ack");
    await nav(page, id);
    await waitForMessage(page, "ack", 1, acks);
  }
  assert.deepEqual(await toasts(page), [], "Edge and Audio");
});

test("Scan: a start line, then its own result in green when it ends, and the table fills in place", { skip }, async () => {
  const { page } = app;
  await nav(page, "clean");
  assert.equal(await page.isDisabled('.tool [data-arg="cleanSelected"]'), true, "nothing to clean before a scan");
  await page.click(".page-clean .empty [data-arg=scan]");
  const done = page.locator(".toast.toast-ok", { hasText: /^Scan complete\. ~/ });
  await done.waitFor();
  const lines = await page.locator("#activity-list .log-text").allTextContents();
  const start = lines.indexOf("Scan started...");
  const result = lines.findIndex((l) => /^Scan complete\. ~/.test(l));
  assert.ok(start > result && result >= 0, `the result comes after its start: ${lines.join(" | ")}`);
  await page.waitForSelector(".scan-row");
  assert.match(await page.textContent(".scan-total"), /selected · [\d.]+ (B|KB|MB)/);
  assert.equal(await page.isDisabled('.tool [data-arg="cleanSelected"]'), false);
  // Ticking a box is quiet.
  const before = (await toasts(page)).length;
  await page.click(".scan-row input");
  await page.waitForTimeout(300);
  assert.equal((await toasts(page)).length, before);
});

test("a slow task shows as running everywhere, a refused command is red, and the outcome clears it", { skip }, async () => {
  const { page } = app;
  await nav(page, "repair");
  await page.click('.tool [data-act=go][data-arg="sfc"]');
  await page.click("#confirm-yes");
  await page.waitForSelector("#busy-chip");
  assert.match(await page.textContent("#busy-chip"), /SFC scan/);
  await page.waitForSelector(".tool-running [data-arg=sfc]");
  assert.equal(await page.isDisabled('.tool [data-arg="dism"]'), true, "another task's control waits");
  // A command that gets past the page anyway is refused, in red.
  await page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "scan" })));
  await page.locator(".toast.toast-bad", { hasText: "Already working." }).waitFor();
  await page.locator(".toast.toast-ok", { hasText: "SFC finished." }).waitFor({ timeout: 15000 });
  await page.waitForSelector("#busy-chip", { state: "detached" });
  assert.equal(await page.isDisabled('.tool [data-arg="dism"]'), false);
  assert.equal(await page.locator(".tool-running").count(), 0);
});

test("the public IP card shows a new address without leaving the page", { skip }, async () => {
  const { page } = app;
  await nav(page, "network");
  await page.click("[data-act=go][data-arg=publicIp]");
  await page.waitForFunction(() => /198\.51\.100\.7/.test(document.querySelector(".page-network .reveal")?.textContent || ""));
  await page.locator(".toast.toast-ok", { hasText: "Public IP 198.51.100.7" }).waitFor();
});

test("a long task's own lines reach the page while it runs, and its card shows the step and the time it has run", { skip }, async () => {
  const { page } = app;
  await nav(page, "repair");
  const running = async () => (await page.locator("#activity-list .log-text").allTextContents()).filter((l) => l === "SFC running. Leave the app open.").length;
  const earlier = await running();
  await page.click('.tool [data-act=go][data-arg="sfc"]');
  await page.click("#confirm-yes");
  await page.waitForFunction((n) => [...document.querySelectorAll("#activity-list .log-text")].filter((l) => l.textContent === "SFC running. Leave the app open.").length > n, earlier);
  assert.equal(await page.locator("#busy-chip").count(), 1, "seen while it still runs");
  await page.waitForFunction(() => /SFC running/.test(document.querySelector(".tool-running [data-live=taskStep]")?.textContent || ""));
  assert.match(await page.textContent(".tool-running [data-live=taskTime]"), /^\d+:\d\d$/);
  await page.locator(".toast.toast-ok", { hasText: "SFC finished." }).waitFor({ timeout: 15000 });
  // Each line once: the outcome does not log again what its notes brought.
  assert.equal(await running(), earlier + 1);
  // The page asked for it: its answer is on the page, not in tray balloons.
  assert.deepEqual(app.host.journal("balloon"), []);
});

test("the public IP stays blurred in the activity panel and its toast; no engine figure shows before a test", { skip }, async () => {
  const { page } = app;
  await nav(page, "network");
  assert.doesNotMatch(await page.textContent("#main"), /Last engine result/);
  await page.click("[data-act=go][data-arg=publicIp]");
  await page.locator(".toast", { hasText: "Public IP" }).first().waitFor();
  await page.waitForFunction(() => [...document.querySelectorAll("#activity-list .log-text")].some((l) => /Public IP/.test(l.textContent)));
  for (const where of ["#activity-list", "#toasts"]) {
    const shown = await page.evaluate((sel) => {
      const root = document.querySelector(sel);
      const all = root.textContent.split("198.51.100.7").length - 1;
      const hidden = [...root.querySelectorAll(".reveal")].filter((r) => r.textContent === "198.51.100.7").length;
      return { all, hidden };
    }, where);
    assert.ok(shown.all >= 1 && shown.all === shown.hidden, `${where}: ${JSON.stringify(shown)}`);
  }
});

test("the chip follows the program: offline when it stops answering, commands not sent, online again when it is back", { skip }, async () => {
  const { page, host } = { ...app, host: app.host };
  await nav(page, "performance");
  assert.match(await page.textContent("#link-chip"), /Online/);
  host.signal("SIGSTOP");
  try {
    await page.waitForFunction(() => /Offline/.test(document.getElementById("link-chip")?.textContent || ""), null, { timeout: 15000 });
    const count = (await sent(page)).length;
    await page.click('.tool [data-act=go][data-arg="trimRam"]');
    await page.locator(".toast.toast-bad", { hasText: "not running" }).waitFor();
    assert.equal((await sent(page)).length, count, "nothing is posted as if it ran");
    assert.doesNotMatch(await page.textContent('.tool [data-cmd="trimRam"]') ?? "", /Last ran/);
  } finally {
    host.signal("SIGCONT");
  }
  await page.waitForFunction(() => /Online/.test(document.getElementById("link-chip")?.textContent || ""), null, { timeout: 15000 });
  await page.click('.tool [data-act=go][data-arg="trimRam"]');
  await waitForSent(page, (c) => c.cmd === "trimRam", "trimRam");

  host.signal("SIGKILL");
  await page.waitForFunction(() => /Offline/.test(document.getElementById("link-chip")?.textContent || ""), null, { timeout: 15000 });
});
