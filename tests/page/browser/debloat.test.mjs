// The Edge page's Windows 11 debloat against the real host on a simulated PC: a scan lists the
// extras still on and the installed consumer apps, Debloat asks first and then switches the
// extras off and reports the app that could not be removed, and "Restore defaults" puts the
// registry back as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const ADVANCED = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
const files = {
  "commands.json": JSON.stringify([
    { match: "powershell .*Remove-AppxPackage .*", exit: 0, output: "REMOVED Microsoft.BingNews\r\nFAIL Microsoft.XboxGamingOverlay\r\n" },
    { match: "powershell .*; Get-AppxPackage \\| ForEach-Object \\{ \\$n=\\$_\\.Name; foreach.*", exit: 0, output: "Microsoft.BingNews\r\nMicrosoft.XboxGamingOverlay\r\n" },
    { match: ".*", exit: 0 },
  ]),
  "registry/HKEY_CURRENT_USER.reg": `Windows Registry Editor Version 5.00\r\n\r\n[${ADVANCED}]\r\n"TaskbarMn"=dword:00000000\r\n`,
};
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ machine: { dialogAnswer: "yes", elevated: false }, files });

const hkcu = () => fs.readFileSync(path.join(app.host.machineDir, "registry/HKEY_CURRENT_USER.reg"), "utf8");
const card = (page) => page.locator(".edge-card", { has: page.locator(".card-title", { hasText: "Windows 11 debloat" }) });
const rowOf = (page, title) => card(page).locator(".row", { has: page.locator(".row-title", { hasText: new RegExp(`^${title.replace(/\./g, "\\.")}$`) }) });

async function confirmed(page, cmd) {
  await card(page).locator(`[data-act=go][data-arg="${cmd}"]`).click();
  await page.waitForSelector(".modal");
  await page.click("#confirm-yes");
  await waitForSent(page, new Function("c", `return c.cmd === ${JSON.stringify(cmd)}`), cmd);
}

test("scan, debloat with the confirmation, then restore the defaults", { skip }, async () => {
  const { page } = app;
  await nav(page, "edge");
  await card(page).locator('[data-act=go][data-arg="junkScan"]').click();
  await waitForSent(page, (c) => c.cmd === "junkScan", "junkScan");
  await acksUntil(page, /Win11 debloat: 11 still on\./);
  await rowOf(page, "Microsoft.XboxGamingOverlay").waitFor();
  assert.equal(await rowOf(page, "Taskbar chat").locator(".tag").textContent(), "clean");
  assert.equal(await rowOf(page, "Widgets").locator(".tag").textContent(), "on");

  await confirmed(page, "junkApply");
  await until("the debloat", () => hkcu().includes('"TaskbarDa"=dword:00000000'));
  await acksUntil(page, /Debloat applied\. Restart Explorer/);
  const activity = await page.textContent("#activity-list");
  assert.match(activity, /Not admin\. This user is debloated\./);
  assert.match(activity, /FAIL Microsoft\.XboxGamingOverlay/);
  await rowOf(page, "Widgets").locator(".tag", { hasText: /^clean$/ }).waitFor();

  await confirmed(page, "junkRestore");
  await until("the restore", () => !hkcu().includes("TaskbarDa"));
  await acksUntil(page, /Windows settings the debloat changed are back as they were\./);
  assert.ok(!hkcu().includes("ContentDeliveryManager"), "a key the debloat created goes again");
  assert.match(hkcu(), /"TaskbarMn"=dword:00000000/);
});
