// System tools against the real host: the Boost page's process list and Trim RAM, the
// network page's adapter card and a DNS preset refused without Administrator, and the
// repair page's SFC refused while Windows Update works.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const MB = 1024 * 1024;
const machine = {
  elevated: false,
  processes: [
    { pid: 4, name: "System", workingSet: 0.1 * MB },
    { pid: 1180, name: "explorer.exe", workingSet: 200 * MB },
    { pid: 3720, name: "chrome.exe", workingSet: 700 * MB },
    { pid: 5120, name: "Spotify.exe", workingSet: 240 * MB },
    { pid: 6600, name: "TiWorker.exe", workingSet: 90 * MB },
  ],
  adapters: [
    { name: "Ethernet", status: "up", ipv4: ["192.168.1.42"], dns: ["192.168.1.1", "1.1.1.1"], gateway: ["192.168.1.1"] },
    { name: "Wi-Fi", status: "down" },
  ],
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine });

const rowOf = (page, name) => page.locator(".row.proc", { hasText: name });

test("Boost lists processes, protected ones marked, and Trim RAM trims the others", { skip }, async () => {
  const { page } = app;
  await nav(page, "performance");
  await page.waitForSelector(".row.proc");
  const names = await page.locator(".row.proc .grow").allTextContents();
  assert.deepEqual(names, ["chrome.exe", "Spotify.exe", "explorer.exe", "TiWorker.exe", "System"]);
  assert.match(await rowOf(page, "explorer.exe").textContent(), /protected/);
  assert.match(await rowOf(page, "chrome.exe").textContent(), /700\.0 MB/);

  await page.click('.tool [data-act=go][data-arg="trimRam"]');
  await waitForSent(page, (c) => c.cmd === "trimRam", "trimRam");
  const trimmed = await until("the trims", () => {
    const t = app.host.journal("trim").map((e) => e.name);
    return t.length >= 3 && t;
  });
  assert.deepEqual(trimmed.sort(), ["Spotify.exe", "TiWorker.exe", "chrome.exe"]);
  await acksUntil(page, /Trimmed working sets on 3 processes\. Apps stay open\./);
  // The next refresh of the list shows the smaller working set.
  await page.waitForFunction(() => /175\.0 MB/.test(document.querySelector(".table[data-live=procs]")?.textContent || ""));
});

test("Network shows the adapter card and a DNS preset is refused without Administrator", { skip }, async () => {
  const { page } = app;
  await nav(page, "network");
  const card = page.locator(".card", { hasText: "Adapter" }).first();
  const text = await card.textContent();
  for (const want of ["Ethernet", "192.168.1.42", "192.168.1.1 / 1.1.1.1"]) assert.match(text, new RegExp(want.replace(/\./g, "\\.")));

  await page.click('[data-act=go][data-arg="dnsCf"]');
  await page.waitForSelector(".modal");
  await page.click("text=I understand, run it");
  await waitForSent(page, (c) => c.cmd === "dnsCf", "dnsCf");
  await acksUntil(page, /DNS change needs Administrator\. Re-run the app elevated \(Restart as Admin\)\./);
  assert.deepEqual(app.host.journal("command").filter((c) => /netsh/.test(c.line)), []);
});

test("Repair refuses SFC while Windows Update works, before asking for Administrator", { skip }, async () => {
  const { page } = app;
  await nav(page, "repair");
  await page.click('.tool [data-act=go][data-arg="sfc"]');
  await page.waitForSelector(".modal");
  await page.click("text=I understand, run it");
  await waitForSent(page, (c) => c.cmd === "sfc", "sfc");
  await until("the refusal", () => app.host.journal("balloon").some((b) => b.text === "Windows Update is busy. Don't run SFC now."));
  await acksUntil(page, /Windows Update is busy\. Don't run SFC now\./);
  assert.doesNotMatch(await page.textContent("#activity-list"), /SFC needs Administrator|This action needs Administrator/);
  assert.deepEqual(app.host.journal("command").filter((c) => /sfc|Checkpoint/i.test(c.line)), []);
  assert.deepEqual(app.host.journal("messageBox"), []);
});
