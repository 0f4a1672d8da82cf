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
  // The elevation prompt is declined.
  dialogAnswer: "no",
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
const files = {
  "commands.json": JSON.stringify([
    { match: "(.* )?ipconfig( .*)?", exit: 0, output: "Windows IP Configuration\r\n\r\nEthernet adapter Ethernet:\r\n   IPv4 Address. . . : 192.168.1.42\r\n   Default Gateway . : 192.168.1.1\r\n" },
    { match: ".*ping -n \\d 1\\.1\\.1\\.1.*", exit: 0, output: "Reply from 1.1.1.1: bytes=32 time=23ms TTL=57" },
    { match: ".*ping -n \\d 8\\.8\\.8\\.8.*", exit: 0, output: "Reply from 8.8.8.8: bytes=32 time=31ms TTL=57" },
  ]),
};
const app = skip ? {} : useApp({ machine, files });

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
  await acksUntil(page, /Windows Update is busy\. Don't run SFC now\./);
  // Its answer is on the page that asked: no tray balloon besides.
  assert.deepEqual(app.host.journal("balloon").filter((b) => /SFC/.test(b.text)), []);
  assert.doesNotMatch(await page.textContent("#activity-list"), /SFC needs Administrator|This action needs Administrator/);
  assert.deepEqual(app.host.journal("command").filter((c) => /sfc|Checkpoint/i.test(c.line)), []);
  assert.deepEqual(app.host.journal("messageBox"), []);
});

test("a standard user can ask for administrator rights from the shields, the strip and the admin box; declined, this instance stays", { skip }, async () => {
  const { page } = app;
  await nav(page, "repair");
  for (const cmd of ["sfc", "dism", "restorePoint"]) assert.equal(await page.locator(`.tool:has([data-arg="${cmd}"]) .uac-shield`).count(), 1, cmd);
  assert.equal(await page.locator('.tool:has([data-arg="hardware"]) .uac-shield').count(), 0, "a tool for everyone has none");
  assert.equal(await page.locator(".banner-warn #restart-admin").count(), 1, "the warning strip offers it");
  await nav(page, "network");
  for (const cmd of ["dnsCf", "dnsGo", "dnsQ9", "dnsDhcp"]) assert.equal(await page.locator(`[data-arg="${cmd}"] .uac-shield`).count(), 1, cmd);
  await page.click('[data-act=go][data-arg="dnsCf"]');
  await page.waitForSelector(".modal");
  assert.match(await page.textContent(".modal-text"), /fail until you restart the app as admin/);
  await page.click(".modal #restart-admin");
  await waitForSent(page, (c) => c.cmd === "restartAsAdmin", "restartAsAdmin");
  assert.equal(await page.isVisible(".modal"), false);
  await acksUntil(page, /Administrator prompt declined\. Rigwarden keeps running without admin rights\./);
  const runs = app.host.journal("runas");
  assert.equal(runs.length, 1);
  assert.equal(runs[0].accepted, false);
  assert.equal(await page.textContent("#link-chip"), "Online", "the same instance still answers");
  assert.deepEqual(app.host.journal("command").filter((c) => /netsh/.test(c.line)), [], "the box's own command was not run");
});

test("pings show on the Latency card, and the diagnostics' tool output is one block in its own order", { skip }, async () => {
  const { page } = app;
  await nav(page, "network");
  await page.click('[data-act=go][data-arg="pingCf"]');
  await page.waitForSelector('.ping-row[data-ping="pingCf"]');
  assert.match(await page.textContent('.ping-row[data-ping="pingCf"]'), /1\.1\.1\.1\s*Cloudflare ping 23 ms/);
  await page.click('[data-act=go][data-arg="netDiag"]');
  await acksUntil(page, /Path looks healthy/);
  const block = page.locator("#activity-list .log-block").first();
  assert.match(await block.locator("summary").textContent(), /^Network diagnostics\.\.\. \(\d+ lines\)$/);
  const lines = (await block.locator(".log-pre").textContent()).split("\n");
  assert.deepEqual(lines.slice(0, 2), ["Network diagnostics...", "Windows IP Configuration"]);
  assert.ok(lines.indexOf("Ethernet adapter Ethernet:") < lines.findIndex((l) => /IPv4 Address/.test(l)), lines.join(" | "));
  // One entry for the whole output, not one per line.
  const texts = await page.locator("#activity-list .log-line").allTextContents();
  assert.equal(texts.filter((t) => /IPv4 Address/.test(t)).length, 1);
});
