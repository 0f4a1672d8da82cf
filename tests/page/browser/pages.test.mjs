// Page behaviour against the host: merges while typing, acknowledgements, and the commands
// that the clean, games, edge, audio, settings, help and protection pages send.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, waitForSent, waitForMessage, received, nav, deliver, sent } from "../lib/ui.mjs";
import { sampleState } from "../lib/fixtures.mjs";

const app = useApp();

test("typing in the add-game name keeps the text while snapshots arrive", async () => {
  const { page } = app;
  await nav(page, "games");
  await page.click("#addName");
  await page.keyboard.type("Halo Inf");
  await page.evaluate(() => (window.__mainBefore = document.getElementById("main")));
  await waitForMessage(page, "state", 2);
  await deliver(page, sampleState());
  await page.keyboard.type("inite");
  assert.equal(await page.inputValue("#addName"), "Halo Infinite");
  assert.equal(await page.evaluate(() => document.activeElement.id), "addName");
  assert.equal(await page.evaluate(() => document.getElementById("main") === window.__mainBefore), true, "the page was not redrawn");
  await page.fill("#addFolder", "D:\\Games\\Halo");
  await page.click("[data-act=go][data-arg=addGame]");
  await waitForSent(page, (c) => c.cmd === "addGame" && c.key === "Halo Infinite" && c.user === "D:\\Games\\Halo" && c.pass === "", "addGame");
});

test("the same acknowledgement twice gives one log line and one toast that counts them", async () => {
  const { page } = app;
  // The host's own answers (the last test's addGame) would land between these lines, so they are held.
  await page.evaluate(() => {
    window.__rgw.held = true;
    document.querySelectorAll(".toast").forEach((t) => t.remove());
  });
  try {
    const ack = { ok: true, toast: true, text: "[12:34:56] Same answer twice." };
    await page.evaluate((a) => {
      window.__rgw.deliver(a);
      window.__rgw.deliver(a);
    }, ack);
    assert.equal(await page.locator(".toast", { hasText: "Same answer twice." }).count(), 1);
    assert.equal(await page.textContent(".toast .toast-count"), "×2");
    assert.equal(await page.locator("#activity-list .log-line", { hasText: "Same answer twice." }).count(), 1);
    await deliver(page, { ok: false, toast: true, text: "[12:34:57] It failed." });
    assert.equal(await page.getAttribute("#activity-list .log-line:first-child", "class"), "log-line log-bad");
    assert.equal(await page.getAttribute(".toast:last-child", "class"), "toast toast-bad");
  } finally {
    await page.evaluate(() => (window.__rgw.held = false));
  }
});

test("Copy IPv4 copies in the page; an unknown command is answered in red", async () => {
  const { page } = app;
  await nav(page, "network");
  await page.click("[data-act=copyIp]");
  await page.waitForSelector(".toast", { hasText: /Copied|No IPv4/ });
  assert.equal((await sent(page)).filter((c) => c.cmd === "copyIp").length, 0, "no command the program does not know");
  const acks = await received(page, "ack");
  await page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "copyIp" })));
  await waitForMessage(page, "ack", 1, acks);
  assert.equal(await page.textContent("#activity-list .log-line:first-child .log-text"), "Unknown command.");
  assert.equal(await page.getAttribute("#activity-list .log-line:first-child", "class"), "log-line log-bad");
});

test("the clean page shows its placeholder before a scan and toggles rows after", async () => {
  const { page } = app;
  await nav(page, "clean");
  assert.match(await page.textContent(".page-clean"), /Nothing measured yet/);
  await page.click("text=Run scan");
  await waitForSent(page, (c) => c.cmd === "scan", "scan");
  const rows = [
    { name: "Temp files", size: "12.0 MB", reason: "Your temp folder", selected: true },
    { name: "Chrome cache", size: "220.4 MB", reason: "Browser cache", selected: false },
  ];
  const result = await page.evaluate((scan) => {
    window.__rgw.deliver({ type: "state", scan });
    const boxes = [...document.querySelectorAll(".scan-row input[type=checkbox]")];
    const states = boxes.map((b) => b.checked);
    boxes[1].click();
    return { states, text: document.querySelector(".scan-table").textContent, sent: window.__rgw.commands().filter((c) => c.cmd === "scanToggle") };
  }, rows);
  assert.deepEqual(result.states, [true, false]);
  assert.match(result.text, /Chrome cache.*Browser cache.*220\.4 MB/s);
  assert.deepEqual(result.sent.at(-1), { cmd: "scanToggle", key: "1" });
});

test("the edge page's game selector feeds the pre-queue ritual", async () => {
  const { page } = app;
  await nav(page, "edge");
  await page.selectOption("#pendingGame", "val");
  await page.click('.action-bar [data-arg="preQueue"]');
  assert.equal(await page.textContent("#confirm-title"), "Pre-queue ritual");
  await page.click("text=I understand, run it");
  await waitForSent(page, (c) => c.cmd === "preQueue" && c.key === "val", "preQueue val");
});

test("the audio strip adds installed games only when neither id nor name is a built-in one", async () => {
  const { page } = app;
  await nav(page, "audio");
  const strip = await page.evaluate((installed) => {
    window.__rgw.deliver({ type: "state", installed });
    return [...document.querySelectorAll(".strip-item")].map((el) => [el.querySelector(".strip-btn").textContent, !!el.querySelector(".strip-x")]);
  }, [
    { id: "val", name: "VALORANT", cover: "", icon: "", path: "" },
    { id: "st1", name: "fortnite", cover: "", icon: "", path: "" },
    { id: "st1172620", name: "Sea of Thieves", cover: "", icon: "", path: "" },
    { id: "usr_tm", name: "Trackmania", cover: "", icon: "", path: "custom:Trackmania" },
  ]);
  assert.equal(strip.length, 14);
  assert.deepEqual(strip.slice(12), [["Sea of Thieves", false], ["Trackmania", true]]);
  assert.equal(strip.filter(([n]) => /fortnite|valorant/i.test(n)).length, 2);
});

test("the audio desk: styles and sliders are kept per game and packed into the custom mix", async () => {
  const { page } = app;
  await nav(page, "audio");
  await page.click('[data-act=audioGame][data-arg="mc"]');
  await page.click('[data-act=audioStyle][data-arg="night"]');
  await page.evaluate(() => {
    const r = document.getElementById("eq-hpf");
    r.value = "100";
    r.dispatchEvent(new Event("input", { bubbles: true }));
  });
  assert.equal(await page.textContent('[data-out="hpf"]'), "100");
  await page.click('[data-act=eqFlag][data-arg="lock"]');
  await page.click('[data-act=go][data-arg="audioCustom"]');
  await waitForSent(page, (c) => c.cmd === "audioCustom" && /^RGWEQ2\|mc\|night\|100\|5\|-1\|5\|1\.2\|4\|-4\|0\|-5\|2\|1\|1\|0\|0\|\d\|1$/.test(c.key), "audioCustom");
  await page.click('[data-act=audioFx][data-arg="sonic"]');
  await waitForSent(page, (c) => c.cmd === "audioFx" && c.key === "sonic" && c.user === "1", "audioFx sonic");
  await page.click('[data-act=ping][data-arg="boom"]');
  await waitForSent(page, (c) => c.cmd === "audioPing" && c.key === "boom", "audioPing");
  await page.fill("#profName", "Night mc");
  await page.click('[data-act=go][data-arg="audioSave"]');
  await waitForSent(page, (c) => c.cmd === "audioSave" && c.key === "Night mc" && /^mc\|night\|[01]\|[01]\|[01]\|[12]$/.test(c.user), "audioSave");
  await page.reload();
  await page.waitForSelector(".nav .nav-item");
  await nav(page, "audio");
  await page.click('[data-act=audioGame][data-arg="mc"]');
  assert.equal(await page.inputValue("#eq-hpf"), "100", "the per-game mix is remembered");
  assert.equal(await page.getAttribute('[data-act=audioStyle][data-arg="night"]', "class"), "style-card on");
});

test("a long game list shows every game and narrows to what is typed in its search", async () => {
  const { page } = app;
  await nav(page, "games");
  const installed = Array.from({ length: 60 }, (_, i) => ({ id: `st${i}`, name: `Game ${i}`, cover: "", icon: "", path: `C:\\G\\${i}` }));
  installed.push({ id: "usr_mymod", name: "My Mod Launcher", cover: "", icon: "", path: "custom:My Mod Launcher" });
  // The host's own snapshots would bring back the demo PC's games, so they are held meanwhile.
  await page.evaluate((list) => {
    window.__rgw.held = true;
    window.__rgw.deliver({ type: "state", installed: list });
  }, installed);
  try {
    // The list is drawn again after each key, so each count is waited for.
    const cards = (n) =>
      page.waitForFunction((want) => document.querySelectorAll(".card.game:not(.preset)").length === want, n, { timeout: 5000 });
    await cards(61);
    await page.click("#gameFilter");
    await page.keyboard.type("mod");
    await cards(1);
    assert.equal(await page.textContent(".card.game:not(.preset) .game-name"), "My Mod Launcher");
    assert.equal(await page.evaluate(() => document.activeElement.id), "gameFilter");
    await page.fill("#gameFilter", "");
    await cards(61);
  } finally {
    await page.fill("#gameFilter", "");
    await page.evaluate(() => (window.__rgw.held = false));
  }
});

test("games: auto-tune switches send gameTuneSet and presets tune the chosen game", async () => {
  const { page } = app;
  await nav(page, "games");
  const result = await page.evaluate((state) => {
    window.__rgw.deliver(state);
    const sw = document.querySelector('[data-act=autoTune][data-arg="fn"]');
    const before = sw.closest(".switch-row").textContent.trim();
    sw.click();
    const after = document.querySelector('[data-act=autoTune][data-arg="fn"]').closest(".switch-row").textContent.trim();
    const posters = [...document.querySelectorAll(".cover .poster-name")].map((p) => p.textContent);
    const cached = JSON.parse(localStorage.getItem("rgw_games")).map((g) => g.id);
    return { before, after, posters, cached };
  }, { ...sampleState(), tunes: {} });
  assert.equal(result.before, "Off");
  assert.deepEqual(result.cached, ["val", "fn", "st1172620", "usr_trackmania"], "the game list is cached for the next start");
  assert.equal(result.after, "On — auto when game launches");
  assert.ok(result.posters.includes("Sea of Thieves"));
  await waitForSent(page, (c) => c.cmd === "gameTuneSet" && c.key === "fn" && c.user === "1", "gameTuneSet");
  await page.click('[data-act=tuneGame][data-arg="apex"]');
  await page.click("text=I understand, run it");
  await waitForSent(page, (c) => c.cmd === "gameTune" && c.key === "apex", "gameTune apex");
});

test("an update notice shows a banner whose button downloads it", async () => {
  const { page } = app;
  await nav(page, "overview");
  // The program's own snapshots say no update is pending; keep them away while this one shows.
  await page.evaluate(() => (window.__rgw.held = true));
  await deliver(page, { type: "update", avail: true, url: "https://example.invalid/rigwarden.exe", ver: "9.9", msg: "Version 9.9 is ready." });
  assert.match(await page.textContent(".banner-accent"), /Version 9\.9 is ready\./);
  await page.click(".banner-accent >> text=Download update");
  await waitForSent(page, (c) => c.cmd === "doUpdate" && c.key === "https://example.invalid/rigwarden.exe", "doUpdate");
  await page.click(".banner-accent >> text=Later");
  await waitForSent(page, (c) => c.cmd === "skipUpdate", "skipUpdate");
  assert.equal(await page.isVisible(".banner-accent"), false);
  await page.evaluate(() => (window.__rgw.held = false));
});

test("help shows the server card and the link card from the snapshot", async () => {
  const { page } = app;
  await nav(page, "help");
  const text = await page.evaluate((state) => {
    window.__rgw.deliver(state);
    return document.querySelector(".page-help").textContent;
  }, sampleState());
  assert.match(text, /Quillhaven/);
  assert.match(text, /128 online · 2210 members/);
  assert.match(text, /Nova/);
  assert.doesNotMatch(text, /\bx\b/, "one-letter names are left out");
  assert.match(text, /discord\.json/);
  assert.match(text, /Ctrl\+K — command palette/);
  await page.click("text=Copy invite");
  await page.waitForSelector(".toast >> text=Invite copied.");
  await page.click("[data-act=go][data-arg=joinDiscord]");
  await waitForSent(page, (c) => c.cmd === "joinDiscord", "joinDiscord");
});

test("the protection page mounts the tab script into its host element", async () => {
  const { page, errors } = app;
  await nav(page, "dp");
  await page.waitForSelector("#dp-host.dp-root");
  await page.waitForSelector("#dp-host .dp-tabs");
  assert.match(await page.textContent("#dp-host h1"), /^Discord Protection$/);
  assert.deepEqual(errors, []);
});

test("settings logs: copy every line as time and text, and clear the log", async () => {
  const { page, browser } = app;
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await nav(page, "settings");
  await page.click('[data-act=stab][data-arg="logs"]');
  const lines = await page.evaluate(() => {
    window.__rgw.deliver({ ok: true, text: "[01:02:03] A line to copy." });
    return document.querySelectorAll("#activity-list .log-line").length;
  });
  await page.click("[data-act=copyLog]");
  await page.waitForSelector(".toast >> text=Activity copied.");
  const copied = (await page.evaluate(() => navigator.clipboard.readText())).split("\n");
  assert.ok(copied.length >= lines && lines > 1);
  assert.match(copied.find((l) => l.includes("A line to copy.")), /^\d\d:\d\d:\d\d \[01:02:03\] A line to copy\.$/);
  assert.equal(copied.at(-1).replace(/^\S+ /, ""), "Session ready.");
  await page.click("[data-act=clearLog] >> nth=-1");
  assert.equal(await page.locator("#activity-list .log-line").count(), 0);
});

test("the speed test falls back to the engine when the speed-test host cannot be reached", async () => {
  const { page, browser } = app;
  await nav(page, "network");
  await page.click("[data-act=speedTest]");
  await waitForSent(page, (c) => c.cmd === "pingCf", "pingCf");
  await waitForSent(page, (c) => c.cmd === "speedTest", "speedTest");
  await page.waitForSelector(".toast >> text=Running speed test from the engine…");
  await page.waitForSelector("[data-act=speedTest]:not([disabled])");
  assert.ok(browser.outside.length > 0);
  assert.deepEqual([...new Set(browser.outside.map((u) => new URL(u).origin))], ["https://speed.cloudflare.com"], "the speed-test host is the only outside address");
});
