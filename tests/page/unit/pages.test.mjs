// Small pieces of page logic: arguments of commands, live fields and list helpers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createState, applyMessage } from "../../../src/assets/page/js/state.mjs";
import { commandArgs } from "../../../src/assets/page/js/args.mjs";
import { liveValue } from "../../../src/assets/page/js/live.mjs";
import { folderWidths } from "../../../src/assets/page/js/pages/storage.mjs";
import { impactOf, checklistCount, matchLine } from "../../../src/assets/page/js/pages/edge.mjs";
import { visiblePeople } from "../../../src/assets/page/js/pages/help.mjs";
import { adapterKind } from "../../../src/assets/page/js/shell.mjs";
import { isBlockedKey } from "../../../src/assets/page/js/keys.mjs";
import { rateText } from "../../../src/assets/page/js/speedtest.mjs";

test("arguments sent with each command", () => {
  const S = createState(0);
  S.form = { tuneCode: " RGW-COD-AB12 ", addName: "Trackmania", addFolder: "D:\\Games\\TM", shareCode: "RGWA1-cod-steps-21AC-abc" };
  S.edge.audio = [{ id: "p1", rec: false, def: true }, { id: "m1", rec: true, def: true }];
  S.audioFx = { loudness: true, sonic: true, raw: false, duck: 1 };
  const cases = [
    ["gameTune", {}, { key: "cod" }],
    ["preQueue", { pendingGame: "val" }, { key: "val" }],
    ["vaultRestore", { pendingGame: "mc" }, { key: "mc" }],
    ["vaultBackup", { pendingGame: "val" }, { key: "mc" }],
    ["vaultTakeBack", { pendingGame: "val", vaultGame: "cs2" }, { key: "cs2" }],
    ["importTune", {}, { key: "RGW-COD-AB12" }],
    ["setAudio", {}, { key: "p1", user: "m1" }],
    ["addGame", {}, { key: "Trackmania", user: "D:\\Games\\TM", pass: "" }],
    ["audioPreset", {}, { key: "cod", user: "steps" }],
    ["audioPreset", { audioGame: "cs2" }, { key: "cs2", user: "off" }],
    ["audioSave", {}, { key: "Untitled", user: "cod|steps|1|1|0|1" }],
    ["audioImport", {}, { key: "RGWA1-cod-steps-21AC-abc" }],
    ["doUpdate", { updateUrl: "https://x/y.exe" }, { key: "https://x/y.exe" }],
    ["scan", {}, {}],
  ];
  for (const [cmd, over, want] of cases) assert.deepEqual(commandArgs(cmd, { ...S, ...over }), want, cmd);
  assert.match(commandArgs("audioCustom", S).key, /^RGWEQ2\|cod\|steps\|/);
});

test("live field texts", () => {
  const S = createState(0);
  Object.assign(S, { snapshot: true, ram: 37, host: "RIG", gpu: "RTX", admin: true, nic: "Ethernet", ipv4: "10.0.0.2", disk: "10.0 GB", diskTotal: "100.0 GB" });
  const cases = [
    ["ramText", { text: "RAM 37%", tone: "" }],
    ["gpu", { text: "RTX · ADMIN" }],
    ["adapter", { text: "Ethernet · 10.0.0.2" }],
    ["freeOf", { text: "10.0 GB free of 100.0 GB" }],
    ["health", { text: "No reboot pending", tone: "good" }],
    ["dna", { text: "RIG\nRTX\nRAM 37%" }],
  ];
  for (const [name, want] of cases) assert.deepEqual(liveValue(S, name), want, name);
  // Above 90 % a figure needs attention.
  Object.assign(S, { ram: 91, diskPct: 95 });
  for (const name of ["ramText", "ramStat", "ramBar", "diskPct", "diskBar"]) assert.equal(liveValue(S, name).tone, "warn", name);
  S.reboot = true;
  S.edge.recap = "Recap";
  assert.deepEqual(liveValue(S, "health"), { text: "Reboot pending", tone: "warn" });
  assert.equal(liveValue(S, "receipt").text, "Recap");
  S.edge.receipt = "Ready to queue";
  S.edge.dna = "DNA card";
  assert.equal(liveValue(S, "receipt").text, "Ready to queue");
  assert.equal(liveValue(S, "dna").text, "DNA card");
});

test("figures show a dash, not 0, until the first snapshot", () => {
  const S = createState(0);
  const fields = ["ramText", "ramStat", "diskPct"];
  assert.deepEqual(fields.map((f) => liveValue(S, f).text), ["RAM —", "—", "—"]);
  assert.equal(liveValue(S, "dna").text.split("\n")[2], "RAM —");
  applyMessage(S, { type: "state", ram: 0, diskPct: 61 });
  assert.deepEqual(fields.map((f) => liveValue(S, f).text), ["RAM 0%", "0%", "61%"]);
});

test("list helpers", () => {
  assert.deepEqual(folderWidths([{ bytes: 1000 }, { bytes: 500 }, { bytes: 1 }, {}]), [100, 50, 4, 4]);
  assert.deepEqual(folderWidths([]), []);
  const impacts = { "Steam Client Bootstrapper": "High", "Discord": "High", "Razer Synapse": "High", "Windows Security notification icon": "Low", "Java Update Scheduler": "Low", "Lightshot": "Normal" };
  for (const [name, want] of Object.entries(impacts)) assert.equal(impactOf(name), want, name);
  assert.equal(checklistCount([]), "0/8");
  assert.equal(checklistCount([{ ok: true }, { ok: false }, { ok: true }]), "2/3");
  assert.equal(matchLine({ matchName: "" }), "No game running. FPS needs Afterburner / RTSS.");
  assert.equal(matchLine({ matchName: "cs2.exe", matchFps: 0, matchRam: "2.1 GB", matchCpu: 31 }), "cs2.exe · FPS needs RTSS · 2.1 GB · CPU 31%");
  assert.equal(matchLine({ matchName: "cs2.exe", matchFps: 240, matchRam: "2.1 GB", matchCpu: 31 }), "cs2.exe · 240 fps · 2.1 GB · CPU 31%");
  const people = [{ name: "a" }, { name: "ab" }, { name: "--" }, { name: "x".repeat(32) }, { name: "x".repeat(33) }, { name: "Łukasz" }, { name: "__9" }];
  assert.deepEqual(visiblePeople(people).map((p) => p.name), ["ab", "x".repeat(32), "Łukasz", "__9"]);
  const kinds = { "Intel(R) Wi-Fi 6 AX201": "WIFI", "Wireless LAN": "WIFI", "WiFi": "WIFI", "Realtek PCIe GbE": "ETHERNET", "": "ETHERNET" };
  for (const [name, want] of Object.entries(kinds)) assert.equal(adapterKind(name), want, name);
});

test("keys kept from the browser", () => {
  const cases = [
    [{ key: "F12" }, true],
    [{ key: "I", ctrlKey: true, shiftKey: true }, true],
    [{ key: "j", ctrlKey: true, shiftKey: true }, true],
    [{ key: "C", ctrlKey: true, shiftKey: true }, true],
    [{ key: "u", ctrlKey: true }, true],
    [{ key: "U", ctrlKey: true, shiftKey: true }, false],
    [{ key: "c", ctrlKey: true }, false],
    [{ key: "k", ctrlKey: true }, false],
    [{ key: "i", shiftKey: true }, false],
  ];
  for (const [e, want] of cases) assert.equal(isBlockedKey(e), want, JSON.stringify(e));
});

test("speed test rate: bits received over elapsed seconds, at least 0.05 s, one decimal", () => {
  const cases = [
    [8_000_000, 2, "32.0"],
    [1_000_000, 0.01, "160.0"],
    [125_000, 0.05, "20.0"],
    [0, 1, "0.0"],
    [3_333_333, 1.5, "17.8"],
  ];
  for (const [bytes, seconds, want] of cases) assert.equal(rateText(bytes, seconds), want, `${bytes} B in ${seconds} s`);
});

test("the accent picker shows the accent in use: the theme's own, or the chosen one", async () => {
  const { settingsPage } = await import("../../../src/assets/page/js/pages/settings.mjs");
  const S = createState(0);
  const value = () => /type="color"[^>]*value="([^"]+)"/.exec(settingsPage(S))?.[1] ?? /value="([^"]+)"[^>]*data-act="accent"/.exec(settingsPage(S))?.[1];
  Object.assign(S, { page: "settings", stab: "appearance", theme: "halloween", accent: "" });
  assert.equal(value(), "#ff7a18");
  S.accent = "#00ff00";
  assert.equal(value(), "#00ff00");
});
