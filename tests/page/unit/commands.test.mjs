// Command labels, the palette, the confirmation box texts and window sizes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LABELS, CONFIRM_SET, paletteHits, riskOf, needsConfirm, windowSizeOf, labelOf, ADMIN_SUFFIX } from "../../../src/assets/page/js/commands.mjs";

test("palette hits: label or command name contains the query, case-insensitive, at most 8, in label order", () => {
  const cases = [
    ["", Object.keys(LABELS).slice(0, 8)],
    ["dns", ["dnsCf", "dnsGo", "dnsQ9", "dnsDhcp", "flushDns"]],
    ["FLUSH", ["flushDns"]],
    ["quarantine", ["quarantineRestore", "quarantineEmpty"]],
    ["dhcp", ["dnsDhcp"]],
    ["apo", ["openApo", "installApo"]],
    ["no such tool", []],
  ];
  for (const [q, want] of cases) assert.deepEqual(paletteHits(q).map((h) => h.cmd), want, `query ${JSON.stringify(q)}`);
  assert.equal(paletteHits("e").length, 8);
  assert.deepEqual(paletteHits("trim")[0], { cmd: "trimRam", label: "Trim RAM" });
});

test("confirmation box: chip, explanation and the administrator suffix", () => {
  const cases = [
    ["deepClean", false, "Needs admin", "Clears extra caches, logs, and dumps. Needs Administrator. Not your documents or game saves." + ADMIN_SUFFIX],
    ["deepClean", true, "Needs admin", "Clears extra caches, logs, and dumps. Needs Administrator. Not your documents or game saves."],
    ["quarantineRestore", false, "Ask first", "Restores the newest quarantine session under LocalAppData\\Rigwarden\\Quarantine."],
    ["recycle", false, "Ask first", "Empties the Recycle Bin. Those files are gone. This cannot be undone."],
    ["junkRestore", false, "Ask first", "Puts back every Windows setting the debloat changed, as it was before. Removed apps come back only if you reinstall them from the Store."],
    ["somethingElse", false, "Ask first", "This changes something on this PC. Activity shows the result when it finishes."],
  ];
  for (const [cmd, admin, chip, text] of cases) {
    const r = riskOf(cmd, admin);
    assert.equal(r.chip, chip, cmd);
    assert.equal(r.text, text, cmd);
  }
  assert.equal(ADMIN_SUFFIX, " You are not running as Administrator, so this will fail until you restart the app as admin.");
});

test("the confirm option decides whether a command of the set asks first", () => {
  assert.equal(needsConfirm("deepClean", true), true);
  assert.equal(needsConfirm("deepClean", false), false);
  assert.equal(needsConfirm("scan", true), false);
  for (const cmd of ["winsock", "renewIp", "audioPreset", "installApo"]) assert.ok(CONFIRM_SET.has(cmd), cmd);
});

test("window size per page", () => {
  const cases = { overview: "1280x800", clean: "1280x800", performance: "1200x760", games: "1280x860", help: "1280x860", edge: "1320x900", audio: "1320x900", dp: "1320x900", network: "1280x840", repair: "1280x820", storage: "1220x780", settings: "1320x880", elsewhere: "1280x800" };
  for (const [page, size] of Object.entries(cases)) assert.equal(windowSizeOf(page), size, page);
});

test("labels fall back to the command name", () => {
  assert.equal(labelOf("cleanSelected"), "Clean selected files");
  assert.equal(labelOf("junkRestore"), "Restore Windows defaults I changed");
  assert.equal(labelOf("copyIp"), "copyIp");
});
