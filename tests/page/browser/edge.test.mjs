// The Edge page against the real host on a simulated PC: opening it refreshes everything without
// a red toast, the pre-queue ritual leaves its readiness line, and a tune code is copied and
// imported (a code that fails its check is refused).
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const files = {
  "commands.json": JSON.stringify([
    { match: ".*powercfg /getactivescheme", exit: 0, output: "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)" },
    { match: ".*ping -n 1 1\\.1\\.1\\.1", exit: 0, output: "Reply from 1.1.1.1: bytes=32 time=17ms TTL=57\r\n" },
    { match: ".*", exit: 0 },
  ]),
  "registry/HKEY_CURRENT_USER.reg": 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Mouse]\r\n"MouseSpeed"="1"\r\n',
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine: { dialogAnswer: "yes", elevated: true, memory: { loadPercent: 40 } }, files });

const hkcu = () => fs.readFileSync(path.join(app.host.machineDir, "registry/HKEY_CURRENT_USER.reg"), "utf8");
const journal = () =>
  fs.readFileSync(path.join(app.host.machineDir, "journal.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));

// Every red toast the page shows from now on.
function watchBadToasts() {
  window.__badToasts = [];
  new MutationObserver((changes) => {
    for (const c of changes)
      for (const n of c.addedNodes) if (n.classList?.contains("toast-bad")) window.__badToasts.push(n.textContent);
  }).observe(document.body, { childList: true, subtree: true });
}

async function confirmed(page, click, wasSent, what) {
  await page.click(click);
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await waitForSent(page, wasSent, what);
}

// The activity panel's lines, less the probes' own unknown commands.
const activity = (page) => page.locator("#activity-list .log-text").allTextContents().then((l) => l.filter((t) => t !== "Unknown command."));

test("opening Edge refreshes it without a red toast and without a line in the activity panel", { skip }, async () => {
  const { page } = app;
  await page.evaluate(watchBadToasts);
  await nav(page, "overview");
  const lastResult = await page.textContent("#main");
  const before = await activity(page);
  await nav(page, "edge");
  await waitForSent(page, (c) => c.cmd === "edgeRefresh", "edgeRefresh");
  await acksUntil(page, () => document.querySelectorAll(".checklist .row").length === 8);
  await acksUntil(page, () => !document.getElementById("busy-chip"));
  assert.match(await page.textContent(".checklist .count"), /^\d\/8$/);
  assert.equal(await page.locator(".code-box").textContent(), "RGW-ALL-00D9");
  assert.match(await page.textContent("#main"), /Latency score/);
  assert.match(await page.textContent("#main"), /Hit Scan to list Solitaire/);
  assert.deepEqual(await page.evaluate(() => window.__badToasts), []);
  // The page sent it on its own: nothing is logged, and Home's last result stays the user's own.
  assert.deepEqual(await activity(page), before);
  await nav(page, "overview");
  assert.doesNotMatch(await page.textContent("#main"), /Queue checklist \d\/8|Refresh Edge/);
  assert.equal((await page.textContent("#main")).includes("Win11 debloat"), lastResult.includes("Win11 debloat"));
});

test("the ritual's and streamer mode's boxes name every change they make", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  const cases = [
    ["preQueue", ["High performance power plan", "Game Mode", "flushes DNS", "trims RAM", "closes the overlays", "tune snapshot"]],
    ["streamer", ["High performance power plan", "trims RAM", "closes RGB apps", "Game Bar capture", "mutes Windows toasts"]],
  ];
  for (const [cmd, effects] of cases) {
    await page.click(`.action-bar [data-act=go][data-arg="${cmd}"]`);
    await page.waitForSelector(".modal");
    const text = await page.textContent(".modal-text");
    for (const e of effects) assert.ok(text.includes(e), `${cmd}: ${e} in ${text}`);
    assert.doesNotMatch(text, /follow Settings/);
    await page.click("#confirm-no");
  }
});

test("the pre-queue ritual shows its readiness line", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  await page.selectOption("#pendingGame", "val");
  await confirmed(page, '.action-bar [data-act=go][data-arg="preQueue"]', (c) => c.cmd === "preQueue" && c.key === "val", "preQueue");
  await acksUntil(page, /READY {2}ping 17 ms {2}RAM 40% -> 40% {2}.* {2}tune snapshot saved/);
  await acksUntil(page, () => /^RGW-VAL-/.test(document.querySelector(".code-box").textContent));
  await nav(page, "overview");
  assert.match(await page.textContent("[data-live=receipt]"), /^READY {2}ping 17 ms/);
});

test("a tune code is copied and imported, a mistyped one refused", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  await page.click('[data-act=go][data-arg="copyCode"]');
  await waitForSent(page, (c) => c.cmd === "copyCode", "copyCode");
  const shown = (await page.locator(".code-box").textContent()).trim();
  await until("the copied code", () => journal().some((j) => j.kind === "clipboard" && j.text === shown));

  await page.evaluate(watchBadToasts);
  await page.fill("#tuneCode", "RGW-COD-3F00");
  await confirmed(page, '[data-act=go][data-arg="importTune"]', (c) => c.cmd === "importTune" && c.key === "RGW-COD-3F00", "importTune");
  await acksUntil(page, /Checksum mismatch/);
  assert.match(hkcu(), /"MouseSpeed"="1"/);
  const bad = await page.evaluate(() => window.__badToasts);
  assert.ok(bad.length > 0 && bad.every((t) => /Checksum mismatch/.test(t)), JSON.stringify(bad));

  await page.fill("#tuneCode", " rgw-cod-3f05 ");
  await confirmed(page, '[data-act=go][data-arg="importTune"]', (c) => c.cmd === "importTune" && c.key === "rgw-cod-3f05", "importTune");
  await acksUntil(page, /Imported RGW-COD-3F05/);
  await until("the imported mouse setting", () => /"MouseSpeed"="0"/.test(hkcu()));
  await acksUntil(page, () => document.querySelector(".code-box").textContent.startsWith("RGW-COD-"));
  assert.ok(journal().some((j) => j.kind === "timer" && j.op === "request" && j.ms === 1));
});
