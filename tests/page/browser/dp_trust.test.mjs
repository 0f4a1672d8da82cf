// Discord Protection's findings as the rest of the page and its words show them, against the
// real host on a simulated PC: a tampered Discord, a Run value whose name hides a
// right-to-left override, and a machine-wide Run value RGW can't turn off.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, nav } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const core = "drives/C/Users/Gamer/AppData/Local/Discord/app-1.0.9170/modules/discord_desktop_core-1/discord_desktop_core";
const RLO = "\u202E";
const SPOOF = `Windows Update${RLO}exe.txt`;
const SPOOF_SHOWN = "Windows Update\\u202Eexe.txt";
const reg = (s) => s.replace(/\\/g, "\\\\");
const HKCU = [
  "Windows Registry Editor Version 5.00",
  "",
  "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]",
  `"${SPOOF}"="${reg(`C:\\Users\\Gamer\\AppData\\Roaming\\svc${RLO}gpj.exe`)}"`,
  "",
].join("\r\n");
const HKLM = [
  "Windows Registry Editor Version 5.00",
  "",
  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]",
  `"Vendor"="${reg("C:\\Users\\Gamer\\AppData\\Roaming\\vendor\\vendor.exe")}"`,
  "",
].join("\r\n");

const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip
  ? {}
  : useApp({
      files: {
        [`${core}/index.js`]: "require('./evil.js');\nmodule.exports = require('./core.asar');\n",
        [`${core}/evil.js`]: "// stand-in for a token stealer\n",
        [`${core}/core.asar`]: "asar",
        [`drives/C/Users/Gamer/AppData/Roaming/svc${RLO}gpj.exe`]: "MZ",
        "drives/C/Users/Gamer/AppData/Roaming/vendor/vendor.exe": "MZ",
        "registry/HKEY_CURRENT_USER.reg": HKCU,
        "registry/HKEY_LOCAL_MACHINE.reg": HKLM,
      },
    });

const card = (page, title) => page.locator("#dp-host .dp-finding", { has: page.locator(".dp-finding-title", { hasText: title }) });
const activity = (page) => page.textContent("#activity-list");

test("after a scan the nav counts open findings, Home shows the result and the activity panel logs it", { skip }, async () => {
  const { page, errors } = app;
  await nav(page, "dp");
  assert.equal((await page.textContent('.nav-item[data-arg="dp"] .badge')).trim(), "NEW");
  await page.click('#dp-host [data-dpa="scan"]');
  await page.waitForSelector("#dp-host .dp-finding");
  await page.waitForSelector('.nav-item[data-arg="dp"] .badge-bad:text-is("3")');
  assert.match(await activity(page), /Discord Protection scan: 3 items need a look/);

  await nav(page, "overview");
  const home = page.locator(".protection-card");
  assert.equal(await home.getAttribute("data-protection"), "bad");
  assert.match(await home.textContent(), /3 items need a look[\s\S]*Last scan: /);
  await home.locator('button:has-text("Review findings")').click();
  await page.waitForSelector(".nav-item.on[data-arg=\"dp\"]");
  assert.deepEqual(errors, []);
});

test("a name that hides a right-to-left override shows it, in the findings, the startup list and the log", { skip }, async () => {
  const { page } = app;
  await page.waitForSelector("#dp-host .dp-finding");
  const text = await page.textContent("#dp-host");
  assert.ok(!text.includes(RLO), "no hidden override reaches the tab");
  assert.ok(text.includes(SPOOF_SHOWN), text);
  assert.ok(text.includes("svc\\u202Egpj.exe"));
  await page.click('#dp-host .dp-tab:has-text("Startup & access")');
  await page.waitForSelector(`#dp-host .dp-tr[data-row] .row-title:text-is(${JSON.stringify(SPOOF_SHOWN)})`);
  assert.ok(!(await page.textContent("#dp-host")).includes(RLO));
  await page.click('#dp-host .dp-tab:has-text("Overview")');
  await page.click('#dp-host button:has-text("Review results")');
});

test("a startup finding is turned off, not quarantined, and only where RGW can; the Quarantine count follows the log", { skip }, async () => {
  const { page } = app;
  await page.waitForSelector("#dp-host .dp-finding");
  assert.equal(await page.locator('#dp-host .dp-finding button:text-is("Quarantine")').count(), 0, "no startup finding offers Quarantine");
  const vendor = card(page, /^Vendor$/);
  assert.equal(await vendor.locator('button:has-text("Disable at startup")').count(), 0);
  assert.match(await vendor.textContent(), /RGW can only turn off your own Run keys and Startup folder, not this one\./);

  const spoof = card(page, SPOOF_SHOWN);
  await spoof.locator('button:has-text("Disable at startup")').click();
  assert.match(await page.textContent("#dp-host .dp-dialog"), /Disable Windows Update\\u202Eexe\.txt at startup\?/);
  await page.click('#dp-host .dp-dialog [data-dpconfirm]:has-text("Disable at startup")');
  await spoof.locator(".dp-done").waitFor();
  await page.waitForSelector('.nav-item[data-arg="dp"] .badge-bad:text-is("2")');
  await page.waitForFunction(() => document.getElementById("activity-list").textContent.includes("Windows Update\\u202Eexe.txt turned off at startup"));

  // Repair moves two files into quarantine: the tab's count says so without opening it.
  await card(page, "Discord was modified").locator('button:has-text("Repair Discord")').click();
  await page.click('#dp-host .dp-dialog [data-dpconfirm]:has-text("Start repair")');
  await page.waitForSelector('#dp-host .dp-tab:has-text("Quarantine") .dp-count:text-is("2")', { timeout: 20000 });
  await page.waitForSelector('.nav-item[data-arg="dp"] .badge-warn:text-is("1")');
  assert.match(await activity(page), /Discord Protection: Discord core repaired/);

  await page.click('#dp-host .dp-tab:has-text("Startup & access")');
  const row = page.locator("#dp-host .dp-tr[data-row]", { has: page.locator(".row-title", { hasText: /^Vendor$/ }) });
  await row.waitFor();
  assert.equal(await row.locator('button:has-text("Disable at startup")').count(), 0);
  assert.match(await row.textContent(), /Can't turn off here/);
});

test("the link checker shows look-alike letters as typed and calls real sites by what they are", { skip }, async () => {
  const { page } = app;
  await page.click('#dp-host .dp-tab:has-text("Link checker")');
  const cases = [
    ["d\u0456scord.com", "Looks like a fake Discord domain (d\u0456scord)", "d\u0456scord.com"],
    ["https://\u0501iscord.gg/x", "Looks like a fake Discord domain (\u0501iscord)", "\u0501iscord.gg"],
    ["di\u0455cord.com", "Looks like a fake Discord domain (di\u0455cord)", "di\u0455cord.com"],
    ["https://steamcommunity.com/id/x", "Not a Discord link", "steamcommunity.com"],
    ["nitrogen-supply.com", "Not a Discord link", "nitrogen-supply.com"],
    ["not a link at all", "That doesn't look like a link", "not a link at all"],
  ];
  const input = page.locator('#dp-host [data-dpf="link"]');
  for (const [link, heading, shown] of cases) {
    await input.fill(link);
    await input.press("Enter");
    await page.waitForSelector(`#dp-host .dp-verdict-head:text-is(${JSON.stringify(heading)})`);
    assert.equal(await page.textContent("#dp-host .dp-domain .mono"), shown, link);
  }
});
