// The Discord Protection tab against the real host on a simulated PC with a tampered Discord
// install and suspicious startup entries (one Run value named like markup): mount, scan, findings,
// repair into quarantine and restore, startup disable/enable, alerts, link checker and wizard.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, sent, waitForSent, until, layoutProblems } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";
import { SHOTS } from "../lib/paths.mjs";

const CORE = "C:\\Users\\Gamer\\AppData\\Local\\Discord\\app-1.0.9170\\modules\\discord_desktop_core-1\\discord_desktop_core";
const LOADER = CORE + "\\index.js";
const coreRel = "drives/C/Users/Gamer/AppData/Local/Discord/app-1.0.9170/modules/discord_desktop_core-1/discord_desktop_core";
const STOCK = "module.exports = require('./core.asar');\n";
const EVIL = "require('./evil.js');\nmodule.exports = require('./core.asar');\n";
const XSS = "<img src=x onerror=window.__dpPwned=1>";
const reg = (s) => s.replace(/\\/g, "\\\\");
const RUN = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]";
const RUNONCE = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]";
const HKCU = [
  "Windows Registry Editor Version 5.00",
  "",
  RUN,
  `"Steam"="${reg("C:\\Program Files (x86)\\Steam\\steam.exe")}"`,
  `"${XSS}"="${reg("C:\\Users\\Gamer\\AppData\\Roaming\\svc\\svc.exe")}"`,
  `"Helper"="${reg("C:\\Users\\Gamer\\AppData\\Local\\Temp\\helper.exe")}"`,
  "",
  RUNONCE,
  `"Helper"="${reg("C:\\Users\\Gamer\\Downloads\\helper-setup.exe")}"`,
  "",
].join("\r\n");

const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip
  ? {}
  : useApp({
      machine: { signatures: { "C:\\Program Files (x86)\\Steam\\steam.exe": { signed: true, publisher: "Valve Corp." } } },
      files: {
        [`${coreRel}/index.js`]: EVIL,
        [`${coreRel}/evil.js`]: "// stand-in for a token stealer\n",
        [`${coreRel}/core.asar`]: "asar",
        "drives/C/Program Files (x86)/Steam/steam.exe": "MZ",
        "drives/C/Users/Gamer/AppData/Roaming/svc/svc.exe": "MZ",
        "drives/C/Users/Gamer/AppData/Local/Temp/helper.exe": "MZ",
        "drives/C/Users/Gamer/Downloads/helper-setup.exe": "MZ",
        "registry/HKEY_CURRENT_USER.reg": HKCU,
      },
    });

const machineFile = (rel) => path.join(app.host.machineDir, rel);
const hkcu = () => fs.readFileSync(machineFile("registry/HKEY_CURRENT_USER.reg"), "utf8");
const host = (page) => page.locator("#dp-host");
const dpSent = async (page, cmd) => (await sent(page)).filter((c) => c.cmd === cmd);

async function shot(page, name) {
  fs.mkdirSync(path.join(SHOTS, "dp"), { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, "dp", `${name}.png`) });
}

async function tab(page, label) {
  await page.click(`#dp-host .dp-tab:has-text("${label}")`);
  await page.waitForSelector(`#dp-host .dp-tab.on:has-text("${label}")`);
}

// Every protection event the tab is handed, by name, recorded in the page.
async function spyEvents(page) {
  await page.evaluate(() => {
    const tabObj = window.RGWDiscordProtect;
    if (tabObj.__spied) return;
    const orig = tabObj.onMessage;
    window.__dpEvents = [];
    tabObj.onMessage = (m) => {
      window.__dpEvents.push({ ev: m.ev, payload: m.payload });
      return orig(m);
    };
    tabObj.__spied = true;
  });
}
const events = (page, ev) => page.evaluate((e) => window.__dpEvents.filter((x) => x.ev === e), ev);

async function confirmDialog(page, label) {
  await page.click(`#dp-host .dp-dialog [data-dpconfirm]:has-text("${label}")`);
  await page.waitForSelector("#dp-host .dp-dialog", { state: "detached" });
}

test("mounting sends ready and the quarantine list once, and shows the overview", { skip }, async () => {
  const { page, errors } = app;
  // The tab's clock is the page's: it is held still, so a slow machine cannot pass the 5 s before the second mount.
  await page.evaluate(() => {
    let t = Date.now();
    window.__realNow = Date.now;
    window.__advance = (ms) => (t += ms);
    Date.now = () => t;
  });
  await nav(page, "dp");
  await page.waitForSelector("#dp-host.dp-root .dp-status");
  await spyEvents(page);
  await waitForSent(page, (c) => c.cmd === "dpUiReady", "dpUiReady");
  await waitForSent(page, (c) => c.cmd === "dpQuarantineList", "dpQuarantineList");
  const text = await host(page).textContent();
  assert.match(text, /RGW hunts down token stealers hiding on your PC\. Find it, remove it, kick the thief out\./);
  assert.match(text, /Not scanned yet/);
  assert.match(text, /Last scan\s*Never/);
  // The main page renders again on its own; within 5 s a mount asks nothing more.
  try {
    await nav(page, "overview");
    await nav(page, "dp");
    assert.equal((await dpSent(page, "dpUiReady")).length, 1);
    assert.equal((await dpSent(page, "dpGetState")).length, 0);
    assert.equal((await dpSent(page, "dpQuarantineList")).length, 1);
    // Past 5 s a mount asks for the state again.
    await page.evaluate(() => window.__advance(5001));
    await nav(page, "overview");
    await nav(page, "dp");
    await waitForSent(page, (c) => c.cmd === "dpGetState", "dpGetState");
    assert.equal((await dpSent(page, "dpUiReady")).length, 1);
  } finally {
    await page.evaluate(() => (Date.now = window.__realNow));
  }
  const env = (await dpSent(page, "dpUiReady"))[0];
  assert.deepEqual(env, { cmd: "dpUiReady", key: "", user: "", pass: "", rem: "0" });
  assert.deepEqual(await layoutProblems(page), []);
  await shot(page, "overview");
  assert.deepEqual(errors, []);
});

test("a scan reports progress and then lists the tampered core and the odd startup entries as text", { skip }, async () => {
  const { page, errors } = app;
  await page.click('#dp-host [data-dpa="scan"]');
  await page.waitForSelector("#dp-host .dp-finding");
  await waitForSent(page, (c) => c.cmd === "dpScan", "dpScan");
  const steps = (await events(page, "scanProgress")).map((e) => e.payload.step);
  for (const s of ["files", "startup", "rules", "defender"]) assert.ok(steps.includes(s), `progress of ${s}: ${steps}`);
  const text = await host(page).textContent();
  assert.match(text, /Scan complete · /);
  assert.match(text, /items need a look/);
  assert.match(text, /Discord was modified/);
  assert.match(text, /Signature no longer matches/);
  // The Run value named like markup shows literally, and nothing of it ran.
  const titles = await page.$$eval("#dp-host .dp-finding-title", (els) => els.map((e) => e.textContent));
  assert.ok(titles.includes(XSS), `finding titles: ${titles}`);
  assert.equal(await page.evaluate(() => window.__dpPwned), undefined);
  assert.equal(await page.locator("#dp-host img").count(), 0);
  const high = page.locator("#dp-host .dp-finding", { hasText: "Discord was modified" }).locator(".dp-pill");
  assert.equal((await high.textContent()).trim(), "High");
  assert.deepEqual(await layoutProblems(page), []);
  await shot(page, "results");

  // The Scanning view, drawn from progress as it arrives; "Cancel scan" only goes back.
  await page.evaluate(() => {
    window.RGWDiscordProtect.setState({ prog: [0, 0, 0, 0] }); // as a new scan starts
    const d = (payload) => window.RGWDiscordProtect.onMessage({ type: "dp", ev: "scanProgress", payload });
    d({ pct: 10, step: "files", label: "Discord files check", current: "C:\\Users\\Gamer\\AppData\\Local\\Discord" });
    d({ pct: 55, step: "startup", label: "Startup programs review", current: "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Steam" });
  });
  await page.waitForSelector("#dp-host .dp-scanning");
  assert.match(await host(page).textContent(), /Check 2 of 4/);
  await shot(page, "scanning");
  await page.click('#dp-host button:has-text("Cancel scan")');
  await page.waitForSelector("#dp-host .dp-status-warn");
  await shot(page, "overview-found");
  await page.click('#dp-host button:has-text("Review results")');
  await page.waitForSelector("#dp-host .dp-finding");
  assert.deepEqual(errors, []);
});

test("Disable at startup on a startup finding says it turns the entry off, and marks it only once the native side agrees", { skip }, async () => {
  const { page } = app;
  const card = page.locator("#dp-host .dp-finding", { has: page.locator(".dp-finding-title", { hasText: XSS }) });
  await card.locator('button:has-text("Disable at startup")').click();
  const dialog = await page.textContent("#dp-host .dp-dialog");
  assert.match(dialog, /turns off this startup entry/);
  assert.doesNotMatch(dialog, /can't run from there/);
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Disable at startup", "the confirm button has the focus");
  await confirmDialog(page, "Disable at startup");
  await card.locator(".dp-done").waitFor();
  assert.match(await card.textContent(), /Disabled at startup/);
  const disable = (await dpSent(page, "dpStartupDisable")).at(-1);
  const ans = (await events(page, "startupDisable")).at(-1);
  assert.equal(ans.payload.ok, true);
  assert.equal(disable.key, ans.payload.id);
  assert.ok(!hkcu().includes("onerror"), "the Run value is gone");

  // A refusal (an HKLM-style failure is simulated by a bad id) leaves the finding open.
  const helper = page.locator("#dp-host .dp-finding", { has: page.locator(".dp-finding-title", { hasText: /^Helper$/ }) }).first();
  await page.evaluate(() => {
    const S = window.RGWDiscordProtect.S;
    const f = S.findings.find((x) => x.title === "Helper");
    f.startup = { ...f.startup, id: "s_gone" };
  });
  await helper.locator('button:has-text("Disable at startup")').click();
  await confirmDialog(page, "Disable at startup");
  await page.waitForSelector(".toast >> text=Startup entry not found.");
  assert.equal(await helper.locator(".dp-done").count(), 0);
});

test("Remove needs REMOVE typed and still deletes nothing", { skip }, async () => {
  const { page } = app;
  const card = page.locator("#dp-host .dp-finding", { has: page.locator(".dp-finding-title", { hasText: /^Helper$/ }) }).first();
  await card.locator('button:has-text("Remove")').click();
  const input = page.locator('#dp-host .dp-dialog [data-dpf="confirm"]');
  assert.equal(await page.evaluate(() => document.activeElement?.dataset?.dpf), "confirm");
  const remove = page.locator("#dp-host .dp-dialog [data-dpconfirm]");
  await input.fill("remov");
  assert.equal(await remove.isDisabled(), true);
  await input.fill(" remove ");
  assert.equal(await remove.isDisabled(), false);
  await shot(page, "dialog-remove");
  await confirmDialog(page, "Remove");
  await page.waitForSelector(".toast >> text=RGW never permanently deletes user files in this build. Use Quarantine (restorable) instead.");
  assert.ok(fs.existsSync(machineFile("drives/C/Users/Gamer/AppData/Local/Temp/helper.exe")));
});

test("Repair Discord moves the tampered loader into quarantine, and the quarantine view restores it", { skip }, async () => {
  const { page } = app;
  const card = page.locator("#dp-host .dp-finding", { hasText: "Discord was modified" });
  await card.locator('button:has-text("Repair Discord")').click();
  assert.match(await page.textContent("#dp-host .dp-dialog"), /A guided clean reinstall/);
  await shot(page, "dialog-repair");
  await confirmDialog(page, "Start repair");
  await waitForSent(page, (c) => c.cmd === "dpRepair" && c.user === "1" && c.key.endsWith("\\index.js"), "dpRepair");
  await card.locator(".dp-done").waitFor({ timeout: 20000 });
  assert.match(await card.textContent(), /Repair started · follow the steps/);
  assert.equal(fs.readFileSync(machineFile(`${coreRel}/index.js`), "utf8").replace(/\r\n/g, "\n").trim(), STOCK.trim());

  await tab(page, "Quarantine");
  await page.waitForSelector('#dp-host .dp-tr[data-quar]:has-text("index.js")');
  const text = await host(page).textContent();
  assert.match(text, /In quarantine\s*2 items/);
  assert.doesNotMatch(text, /Space used\s*0 KB/);
  assert.match(await page.textContent('#dp-host .dp-tab:has-text("Quarantine") .dp-count'), /^2$/);
  assert.deepEqual(await layoutProblems(page), []);
  await shot(page, "quarantine");

  // Delete permanently deletes nothing.
  const byName = (name) => page.locator("#dp-host .dp-tr[data-quar]", { has: page.locator(".row-title", { hasText: new RegExp(`^${name.replace(".", "\\.")}$`) }) });
  await byName("index.js").locator('button:has-text("Delete permanently")').click();
  assert.match(await page.textContent("#dp-host .dp-dialog"), new RegExp(LOADER.replace(/[\\.]/g, "\\$&")));
  await confirmDialog(page, "Delete permanently");
  await page.waitForSelector(".toast >> text=Permanent delete is disabled in this build. Items stay in Quarantine so you can undo.");

  // The planted file goes back where it was (the loader stays clean, so the guard has nothing to say).
  assert.ok(!fs.existsSync(machineFile(`${coreRel}/evil.js`)), "repair moved the planted file away");
  await byName("evil.js").locator('button:has-text("Restore")').click();
  assert.match(await page.textContent("#dp-host .dp-dialog"), /Restore evil\.js\?/);
  await confirmDialog(page, "Restore");
  await page.waitForSelector(".toast >> text=Restored.");
  await until("the planted file back", () => fs.existsSync(machineFile(`${coreRel}/evil.js`)));
  await page.waitForSelector('#dp-host .dp-tab:has-text("Quarantine") .dp-count:text-is("1")');
});

test("startup view: Disable and Enable act on the row clicked, even when two share a name", { skip }, async () => {
  const { page } = app;
  await tab(page, "Startup & access");
  await page.waitForSelector("#dp-host .dp-startup-table");
  const helpers = page.locator("#dp-host .dp-tr[data-row]", { has: page.locator(".row-title", { hasText: /^Helper$/ }) });
  assert.equal(await helpers.count(), 2, await page.textContent("#dp-host .dp-startup-table"));
  const once = helpers.filter({ hasText: "RunOnce" });
  const steam = page.locator("#dp-host .dp-tr[data-row]", { has: page.locator(".row-title", { hasText: /^Steam$/ }) });
  assert.match(await steam.textContent(), /Valve Corp\.\s*Signed/);
  assert.match(await steam.textContent(), /Known app/);
  assert.match(await page.textContent("#dp-host .dp-startup-table"), new RegExp(XSS.replace(/[().*+?^$|[\]\\]/g, "\\$&")));
  assert.equal(await page.evaluate(() => window.__dpPwned), undefined);
  assert.deepEqual(await layoutProblems(page), []);
  await shot(page, "startup");

  await once.locator('button:has-text("Disable at startup")').click();
  assert.match(await page.textContent("#dp-host .dp-dialog"), /Disable Helper at startup\?/);
  await confirmDialog(page, "Disable");
  await page.waitForSelector(".toast >> text=Won't start with Windows. Undo anytime.");
  await once.locator('button:has-text("Enable")').waitFor();
  const after = hkcu();
  const runOnce = after.slice(after.indexOf(RUNONCE));
  assert.ok(!/"Helper"/.test(runOnce.split("\r\n\r\n")[0]), "the RunOnce value is gone");
  assert.ok(after.slice(after.indexOf(RUN)).split(/\r?\n\r?\n/)[0].includes('"Helper"'), "the Run value of the same name stays");
  const run = helpers.filter({ hasNotText: "RunOnce" });
  assert.equal(await run.locator('button:has-text("Disable at startup")').count(), 1);

  await once.locator('button:has-text("Enable")').click();
  await page.waitForSelector(".toast >> text=Will start with Windows again.");
  await once.locator('button:has-text("Disable at startup")').waitFor();
  assert.ok(hkcu().slice(hkcu().indexOf(RUNONCE)).includes("helper-setup.exe"));

  await page.click('#dp-host .dp-chip:has-text("Flagged")');
  const shown = await page.$$eval("#dp-host .dp-tr[data-row]", (els) => els.map((e) => e.textContent));
  assert.ok(shown.length >= 1 && shown.every((t) => !/Known app/.test(t)), `flagged rows: ${shown}`);
});

test("link checker verdicts for a table of links, with pasted markup shown as text", { skip }, async () => {
  const { page } = app;
  await tab(page, "Link checker");
  const cases = [
    ["https://discord.com/channels/1/2", "Official discord.com link", "discord.com", ""],
    ["discord.com./invite/x", "Official discord.com link", "discord.com", ""],
    ["www.discord.gg/rigwarden", "Official discord.com link", "www.discord.gg", ""],
    ["bit.ly/free", "Shortened link, be careful", "bit.ly", ""],
    ["https://d1scord-gift.com/nitro", "Looks like a fake Discord domain (d1scord)", "d1scord-gift.com", "d1scord"],
    ["discord-airdrop.net", "Uses Discord's name but isn't a Discord domain", "discord-airdrop.net", "discord"],
    ["free-nitro.example.com", "Looks like a common scam link", "free-nitro.example.com", "nitro"],
    ["example.org", "Not a Discord link", "example.org", ""],
    ["<img src=x onerror=window.__dpPwned=2>", "That doesn't look like a link", "<img src=x onerror=window.__dpPwned=2>", ""],
  ];
  const input = page.locator('#dp-host [data-dpf="link"]');
  for (const [link, heading, shownHost, mark] of cases) {
    await input.fill(link);
    await input.press("Enter");
    await page.waitForSelector(`#dp-host .dp-verdict-head:text-is(${JSON.stringify(heading)})`);
    assert.equal(await page.textContent("#dp-host .dp-domain .mono"), shownHost, link);
    assert.equal((await page.locator("#dp-host mark.dp-mark").allTextContents()).join(), mark, link);
  }
  assert.equal(await page.evaluate(() => window.__dpPwned), undefined);
  assert.equal(await page.locator("#dp-host img").count(), 0);
  assert.deepEqual(await dpSent(page, "dpLink"), []);
  // A sample fills the input and checks it.
  await page.click('#dp-host .dp-sample:has-text("dlscord.gift")');
  await page.waitForSelector("#dp-host .dp-verdict-bad");
  assert.equal(await input.inputValue(), "https://dlscord.gift/claim-nitro");
  assert.deepEqual(await layoutProblems(page), []);
  await shot(page, "links");
});

test("recovery wizard: steps in order, the next button, scanners and start over", { skip }, async () => {
  const { page } = app;
  await tab(page, "Recovery wizard");
  const detail = () => page.textContent("#dp-host .dp-step");
  // Step 2 was marked by the repair answer.
  assert.match(await page.textContent("#dp-host .dp-wizard-head"), /Repair Discord/);
  assert.match(await detail(), /Step 1 of 7/);
  assert.match(await detail(), /1 of 7 done/);
  await page.click('#dp-host .dp-scanner button:has-text("eset.com")');
  await waitForSent(page, (c) => c.cmd === "dpOpenScanner" && c.key === "eset.com", "dpOpenScanner");
  await page.waitForSelector(".toast >> text=Opening eset.com in your browser.");
  await until("the scanner page opened", () => app.host.journal("open").some((e) => String(e.target).includes("eset.com")));
  await shot(page, "recovery");

  await page.click('#dp-host .dp-stepper-item:has-text("Change your Discord password")');
  assert.match(await detail(), /Step 3 of 7/);
  assert.match(await detail(), /Done, next step/);
  await page.click('#dp-host button:has-text("Done, next step")');
  assert.match(await detail(), /Step 1 of 7/, "moves to the lowest unfinished step");
  for (let i = 0; i < 4; i++) await page.click('#dp-host button:has-text("Done, next step")');
  assert.match(await detail(), /Step 7 of 7/);
  assert.match(await detail(), /6 of 7 done/);
  await page.click('#dp-host button:has-text("Done, next step")');
  await page.waitForSelector("#dp-host .dp-alldone");
  assert.match(await page.textContent("#dp-host .dp-alldone"), /You've kicked the thief out/);
  await shot(page, "recovery-done");
  await page.click('#dp-host button:has-text("Start over")');
  assert.match(await detail(), /Step 1 of 7/);
  assert.match(await detail(), /0 of 7 done/);
  assert.equal(await page.locator('#dp-host button:has-text("Back")').isDisabled(), true);
});

test("a new startup program is paused and alerted, and Block it works on the paused entry", { skip }, async () => {
  const { page } = app;
  await tab(page, "Overview");
  fs.writeFileSync(
    machineFile("tray.in"),
    'registry set {"hive":"HKCU","key":"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run","name":"<b>svc_new</b>","value":"C:\\\\Users\\\\Gamer\\\\AppData\\\\Roaming\\\\n.exe"}\n',
  );
  try {
    await page.waitForSelector("#dp-host .dp-alert-startup", { timeout: 30000 });
  } catch (e) {
    // Which side lost it: the value never written, the watch stopped, or the alert not shown.
    const written = hkcu().includes("svc_new");
    const watch = (await events(page, "startupWatchStatus")).map((x) => x.payload);
    throw new Error(`${e.message}\nvalue written: ${written}; watch status events: ${JSON.stringify(watch)}; startup alerts: ${(await events(page, "startupAlert")).length}`);
  }
  const text = await page.textContent("#dp-host .dp-alert");
  assert.match(text, /A new program wants to start with Windows/);
  assert.match(text, /<b>svc_new<\/b>/);
  assert.match(text, /RGW paused this startup entry until you decide\./);
  await shot(page, "alert-startup");
  await page.click('#dp-host .dp-alert button:has-text("Block it")');
  await page.waitForSelector(".toast >> text=<b>svc_new</b> won't start with Windows. Undo it in Startup & access.");
  const ans = (await events(page, "startupDisable")).at(-1);
  assert.equal(ans.payload.ok, true, JSON.stringify(ans.payload));
  assert.ok(!hkcu().includes("svc_new"));
});

test("a guard alert while another page is shown opens the protection page over the overview", { skip }, async () => {
  const { page, errors } = app;
  await nav(page, "overview");
  await page.waitForSelector("#dp-host", { state: "detached" });
  fs.writeFileSync(machineFile(`${coreRel}/index.js`), EVIL + "// changed again\n");
  await page.waitForSelector('.nav-item.on[data-arg="dp"]', { timeout: 30000 });
  await page.waitForSelector("#dp-host .dp-alert-guard");
  const text = await page.textContent("#dp-host .dp-alert");
  assert.match(text, /Discord Guard · just now/);
  assert.match(text, /Discord's files were changed/);
  assert.match(text, /index\.js/);
  assert.match(await page.textContent("#dp-host .dp-tab.on"), /Overview/);
  await shot(page, "alert-guard");
  await page.keyboard.press("Escape");
  await page.waitForSelector("#dp-host .dp-alert", { state: "detached" });
  // The same alert again: "Start recovery" shows the wizard at step 1.
  await page.evaluate(() => window.RGWDiscordProtect.onMessage({ type: "dp", ev: "guardAlert", payload: { path: "C:\\x\\index.js" } }));
  assert.match(await page.textContent("#dp-host .dp-alert"), /RGW put the clean file back\./, "no restored member counts as restored");
  await page.click('#dp-host .dp-alert button:has-text("Start recovery")');
  await page.waitForSelector("#dp-host .dp-step");
  assert.match(await page.textContent("#dp-host .dp-step"), /Step 1 of 7/);
  assert.deepEqual(errors, []);
});

test("a clean result says what each check really did", { skip }, async () => {
  const { page, errors } = app;
  await page.evaluate(() =>
    window.RGWDiscordProtect.onMessage({
      type: "dp",
      ev: "scanResult",
      payload: { ok: true, lastScan: "Today 09:05", findings: [], cores: [], startupCount: 4, checks: { rules: "No Discord core loader to check", defender: "MpCmdRun.exe not found" } },
    }),
  );
  await page.waitForSelector("#dp-host .dp-result-ok");
  const lines = await page.$$eval("#dp-host .dp-pass", (els) => els.map((e) => `${e.querySelector(".dp-check-name").textContent} ${e.querySelector(".dp-muted").textContent}`));
  assert.deepEqual(lines, [
    "Discord files check No Discord install found",
    "Startup programs review 4 entries · nothing flagged",
    "Known stealer rules No Discord core loader to check",
    "Windows Defender check MpCmdRun.exe not found",
  ]);
  assert.match(await host(page).textContent(), /Scan complete · Today 09:05/);
  assert.deepEqual(await layoutProblems(page), []);
  await shot(page, "results-clean");
  assert.deepEqual(errors, []);
});
