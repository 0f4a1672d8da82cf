// The protection tab's pure logic: the link checker, the quarantine size sum, scan progress and
// the recovery wizard's next step. dp.js is a plain script; it is run here as the page runs it.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { ASSETS } from "../lib/paths.mjs";

function loadTab() {
  const window = { __RGW_DP_EMBED: true, URL };
  vm.runInNewContext(fs.readFileSync(path.join(ASSETS, "discord-protect/dp.js"), "utf8"), { window, URL, setTimeout, Date, Math, Set });
  return window.RGWDiscordProtect;
}

const tab = loadTab();
const { checkLink, sizeSum, parseSize, applyProgress, nextStep } = tab.logic;

const FAKE = (m) => `Looks like a fake Discord domain (${m})`;
const NAME = "Uses Discord's name but isn't a Discord domain";
const SCAM = "Looks like a common scam link";

test("link checker verdicts, rules in order", () => {
  const cases = [
    // [pasted text, kind, heading, host shown, marked part]
    ["https://discord.com/channels/1/2", "ok", "Official discord.com link", "discord.com", ""],
    ["www.discord.gg/rigwarden", "ok", "Official discord.com link", "www.discord.gg", ""],
    ["https://cdn.discordapp.com/a.png", "ok", "Official discord.com link", "cdn.discordapp.com", ""],
    ["discord.com.", "ok", "Official discord.com link", "discord.com", ""],
    ["https://DISCORD.COM./login", "ok", "Official discord.com link", "discord.com", ""],
    ["support.discord.com:443/x", "ok", "Official discord.com link", "support.discord.com", ""],
    ["bit.ly/3abc", "warn", "Shortened link, be careful", "bit.ly", ""],
    ["https://t.co/xyz", "warn", "Shortened link, be careful", "t.co", ""],
    ["https://d1scord-gift.com", "bad", FAKE("d1scord"), "d1scord-gift.com", "d1scord"],
    ["dlscord.gift/claim", "bad", FAKE("dlscord"), "dlscord.gift", "dlscord"],
    ["disc0rd.app", "bad", FAKE("disc0rd"), "disc0rd.app", "disc0rd"],
    ["https://discrod.com", "bad", FAKE("discrod"), "discrod.com", "discrod"],
    ["discord-nitro.ru", "bad", NAME, "discord-nitro.ru", "discord"],
    ["discord.com.evil.net", "bad", NAME, "discord.com.evil.net", "discord"],
    ["https://discord.com@evil.example/", "na", "Not a Discord link", "evil.example", ""],
    ["dis-corcl.com", "bad", NAME, "dis-corcl.com", "discord"],
    ["free-nitro.example.com", "bad", SCAM, "free-nitro.example.com", "nitro"],
    ["steamcommunlty.com/gift", "bad", SCAM, "steamcommunlty.com", "steamcommunlty"],
    ["freegift.example.org", "bad", SCAM, "freegift.example.org", "freegift"],
    ["https://example.com/", "na", "Not a Discord link", "example.com", ""],
    ["notdiscord.com", "bad", NAME, "notdiscord.com", "discord"],
  ];
  for (const [text, kind, heading, host, mark] of cases) {
    const v = checkLink(text);
    assert.ok(v, text);
    assert.equal(v.kind, kind, text);
    assert.equal(v.heading, heading, text);
    assert.equal(v.host, host, text);
    assert.equal(v.mark, mark, text);
  }
});

test("link checker judges and shows the name a person sees: look-alike letters, real service sites, whole words", () => {
  const MIXED = "Mixes letters from different alphabets";
  const NOT = "Not a Discord link";
  const cases = [
    // [pasted text, kind, heading, host shown, marked part]
    ["d\u0456scord.com", "bad", FAKE("d\u0456scord"), "d\u0456scord.com", "d\u0456scord"], // Cyrillic i
    ["https://\u0501iscord.gg/abc", "bad", FAKE("\u0501iscord"), "\u0501iscord.gg", "\u0501iscord"], // Cyrillic d
    ["di\u0455cord.com/login", "bad", FAKE("di\u0455cord"), "di\u0455cord.com", "di\u0455cord"], // Cyrillic s
    ["\u0501\u0456\u0455\u0441\u043erd.com", "bad", FAKE("\u0501\u0456\u0455\u0441\u043erd"), "\u0501\u0456\u0455\u0441\u043erd.com", "\u0501\u0456\u0455\u0441\u043erd"],
    ["disc\u03bfrd-nitro.gift", "bad", FAKE("disc\u03bfrd"), "disc\u03bfrd-nitro.gift", "disc\u03bfrd"], // Greek omicron
    ["\uff44\uff49\uff53\uff43\uff4f\uff52\uff44.com", "ok", "Official discord.com link", "discord.com", ""], // full-width: the same name
    ["payp\u0430l.com", "bad", MIXED, "payp\u0430l.com", "\u0430"],
    ["\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", "na", NOT, "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", ""],
    ["https://steamcommunity.com/id/friend", "na", NOT, "steamcommunity.com", ""],
    ["store.steampowered.com", "na", NOT, "store.steampowered.com", ""],
    ["steamcommunity-gift.com", "bad", SCAM, "steamcommunity-gift.com", "steamcommunity"],
    ["nitrogen-supply.com", "na", NOT, "nitrogen-supply.com", ""],
    ["nitro-gift.example.com", "bad", SCAM, "nitro-gift.example.com", "nitro"],
    ["freenitro.example.com", "bad", SCAM, "freenitro.example.com", "nitro"],
    ["not a link at all", "na", "That doesn't look like a link", "not a link at all", ""],
    ["localhost", "na", "That doesn't look like a link", "localhost", ""],
  ];
  for (const [text, kind, heading, host, mark] of cases) {
    const v = checkLink(text);
    assert.ok(v, text);
    assert.deepEqual([v.kind, v.heading, v.host, v.mark], [kind, heading, host, mark], text);
  }
  assert.equal(checkLink("steamcommunity.com").text, "steamcommunity.com is Steam's real site. Still only log in there through an address you typed yourself.");
});

test("link checker texts carry the host and the main domain", () => {
  assert.equal(checkLink("www.discord.com").text, "discord.com belongs to Discord. Still only log in through the app or discord.com, never a page someone sends you.");
  assert.equal(checkLink("discord-nitro.ru").text, "The real site is discord.com. discord-nitro.ru is someone else's site.");
});

test("blank text gives no verdict; text that is no address says so and keeps the text", () => {
  assert.equal(checkLink(""), null);
  assert.equal(checkLink("   \n "), null);
  for (const text of ["https://", "http://exa mple.com", "<img src=x onerror=alert(1)>", "a:b:c:d", "file:///C:/x.exe"]) {
    const v = checkLink(text);
    assert.equal(v.kind, "na", text);
    assert.equal(v.heading, "That doesn't look like a link", text);
    assert.equal(v.text, "Paste the full address, for example https://discord.com/channels/…");
    assert.equal(v.host, text.trim(), text);
  }
});

test("the domain tables: eight official, eleven shorteners, four samples that each get a different verdict", () => {
  assert.equal(new Set(tab.logic.OFFICIAL_DOMAINS).size, 8);
  assert.equal(new Set(tab.logic.SHORTENERS).size, 11);
  assert.equal(tab.logic.SAMPLE_LINKS.length, 4);
  const kinds = [...tab.logic.SAMPLE_LINKS].map((l) => checkLink(l).kind);
  assert.deepEqual(kinds, ["bad", "warn", "ok", "bad"]);
  assert.match(checkLink(tab.logic.SAMPLE_LINKS[0]).heading, /fake Discord domain/);
  assert.equal(checkLink(tab.logic.SAMPLE_LINKS[3]).heading, SCAM);
  assert.match(tab.logic.SAMPLE_LINKS[3], /\.example(\.com)?\//, "the scam sample lives on a reserved domain");
});

test("quarantine size sum", () => {
  const cases = [
    [["1.5 KB", "2 MB"], "2.0 MB"],
    [[], "0 KB"],
    [["", "n/a", "12 XB", "-3 KB"], "0 KB"],
    [["300", "200 b"], "500 B"],
    [["1,5 kb", "512 B"], "2.0 KB"],
    [["1023 B", "1 B"], "1.0 KB"],
    [["2 TB", "1024 TB"], "1026.0 TB"],
    [[" 4 GB "], "4.0 GB"],
  ];
  for (const [sizes, want] of cases) assert.equal(sizeSum(sizes), want, JSON.stringify(sizes));
  assert.equal(parseSize("1.2.3 KB"), 0);
  assert.equal(parseSize("."), 0);
});

test("scan progress: earlier checks complete, this one never shows 100 before the result", () => {
  const prog = [0, 0, 0, 0];
  const cur = ["", "", "", ""];
  assert.equal(applyProgress(prog, cur, { step: "rules", pct: 75, current: "x" }), 2);
  assert.deepEqual(prog, [100, 100, 75, 0]);
  assert.equal(cur[2], "x");
  applyProgress(prog, cur, { step: "defender", pct: 100, current: "" });
  assert.deepEqual(prog, [100, 100, 100, 99]);
  applyProgress(prog, cur, { step: "defender", pct: 0 });
  assert.equal(prog[3], 99, "a missing or zero pct keeps the value");
  const p2 = [40, 0, 0, 0];
  applyProgress(p2, cur, { step: "nonsense", pct: 10 });
  assert.deepEqual(p2, [40, 0, 0, 0], "an unknown step is the first check; progress never goes back");
});

test("wizard: the next button moves to the lowest unfinished step", () => {
  const steps = new Set([2]);
  assert.equal(nextStep(steps, 2), 0);
  const all = new Set([0, 1, 2, 3, 4, 5, 6]);
  assert.equal(nextStep(all, 6), 6);
});

test("mounting asks once, then again only after 5 s, with the list of the view shown", () => {
  let now = 1_000_000;
  const posted = [];
  let opened = 0;
  const window = {
    __RGW_DP_EMBED: true,
    __RGW_DP_OPEN: () => opened++,
    chrome: { webview: { postMessage: (s) => posted.push(JSON.parse(s)) } },
    document: { addEventListener() {}, getElementById: () => null },
  };
  const FakeDate = class extends Date {
    static now() {
      return now;
    }
  };
  vm.runInNewContext(fs.readFileSync(path.join(ASSETS, "discord-protect/dp.js"), "utf8"), { window, URL, setTimeout, Date: FakeDate, Math, Set });
  const dp = window.RGWDiscordProtect;
  const host = { classList: { add() {} }, isConnected: false };
  const cmds = () => posted.splice(0).map((m) => m.cmd);
  dp.mount(host);
  assert.deepEqual(cmds(), ["dpUiReady", "dpQuarantineList"]);
  assert.deepEqual(posted, []);
  now += 1000;
  dp.mount(host);
  assert.deepEqual(cmds(), []);
  dp.S.view = "startup";
  now += 5000;
  dp.mount(host);
  assert.deepEqual(cmds(), ["dpGetState", "dpStartupList"]);

  // An alert while the host is not in the document asks the main page to show the tab.
  dp.onMessage({ type: "dp", ev: "guardAlert", payload: { path: "C:\\x\\index.js" } });
  assert.equal(opened, 1);
  assert.equal(dp.S.alert.kind, "guard");
  assert.equal(dp.S.view, "overview");
  // Unknown events and other message types change nothing.
  dp.onMessage({ type: "dp", ev: "noSuchEvent", payload: {} });
  dp.onMessage({ type: "state", ev: "state", payload: { guard: false } });
  assert.equal(dp.S.guard, true);
  dp.onMessage({ type: "dp", ev: "state", payload: { guard: false, startupWatch: "yes" } });
  assert.equal(dp.S.guard, false);
  assert.equal(dp.S.swatch, true, "a non-boolean keeps the switch");
});
