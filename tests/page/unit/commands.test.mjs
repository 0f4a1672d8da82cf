// Command labels, the palette, the confirmation box texts and window sizes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LABELS, CONFIRM_SET, paletteHits, riskOf, needsConfirm, windowSizeOf, fitWindowRect, labelOf, ADMIN_SUFFIX } from "../../../src/assets/page/js/commands.mjs";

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

test("a fit sizes and centres the window in the CSS pixels of the screen it is on, whatever the scaling", () => {
  const frame = { width: 16, height: 39 }; // an app window's borders and title bar
  const cases = [
    // [screen as Windows sets it up, screen.avail* the page sees, client size asked for, window]
    ["1920x1080 at 100 %, 40 px taskbar", { availWidth: 1920, availHeight: 1040 }, [1280, 800], { width: 1296, height: 839, left: 312, top: 100 }],
    ["2560x1440 at 150 %, 48 px taskbar", { availWidth: 1707, availHeight: 928 }, [1320, 900], { width: 1336, height: 919, left: 185, top: 4 }],
    ["3840x2160 at 200 %, 96 px taskbar", { availWidth: 1920, availHeight: 1032 }, [1320, 900], { width: 1336, height: 939, left: 292, top: 46 }],
    ["a second 2560x1440 at 150 % right of a 1920 one", { availWidth: 1707, availHeight: 960, availLeft: 1920, availTop: 0 }, [1280, 800], { width: 1296, height: 839, left: 2125, top: 60 }],
    ["a second screen above and left of the first", { availWidth: 1920, availHeight: 1080, availLeft: -1920, availTop: -1080 }, [1280, 800], { width: 1296, height: 839, left: -1608, top: -960 }],
    ["1366x768 at 125 %, 48 px taskbar", { availWidth: 1093, availHeight: 576 }, [1280, 800], { width: 1085, height: 567, left: 4, top: 4 }],
    ["a size under the least", { availWidth: 1920, availHeight: 1040 }, [300, 300], { width: 436, height: 459, left: 742, top: 290 }],
  ];
  for (const [name, screen, [w, h], want] of cases) {
    const got = fitWindowRect({ w, h }, screen, frame);
    assert.deepEqual(got, want, name);
    const left = screen.availLeft || 0, top = screen.availTop || 0;
    assert.ok(got.left >= left && got.left + got.width <= left + screen.availWidth, `${name}: fits across`);
    assert.ok(got.top >= top && got.top + got.height <= top + screen.availHeight, `${name}: fits down`);
  }
  // A frame taller than the margin still leaves the whole window on the screen.
  assert.deepEqual(fitWindowRect({ w: 1280, h: 1200 }, { availWidth: 1920, availHeight: 1040 }, { width: 0, height: 60 }), { width: 1280, height: 1040, left: 320, top: 0 });
  assert.equal(fitWindowRect({ w: 1280, h: 800 }, { availWidth: 0, availHeight: 0 }, frame), null);
  assert.equal(fitWindowRect({ w: 1280, h: 800 }, undefined, frame), null);
});
