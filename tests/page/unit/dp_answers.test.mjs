// What the protection tab tells the user about the program's answers: a repair
// that was done but left something, and a restore the guard will now leave alone.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { ASSETS } from "../lib/paths.mjs";

// The tab with a toast box that records what it shows.
function loadTab() {
  const toasts = [];
  const element = () => ({ setAttribute() {}, appendChild() {}, remove() {}, className: "", textContent: "" });
  const document = {
    getElementById: (id) => (id === "toasts" ? { appendChild: (el) => toasts.push({ text: el.textContent, tone: el.className }) } : null),
    createElement: element,
    querySelector: () => null,
  };
  const window = { __RGW_DP_EMBED: true, URL, document };
  vm.runInNewContext(fs.readFileSync(path.join(ASSETS, "discord-protect/dp.js"), "utf8"), { window, URL, setTimeout: () => 0, Date, Math, Set });
  return { tab: window.RGWDiscordProtect, toasts };
}

const say = (tab, ev, payload) => tab.onMessage({ type: "dp", ev, payload });

test("a repair that is done but reports an error shows the error, not success", () => {
  const { tab, toasts } = loadTab();
  say(tab, "repair", { ok: true, needClose: false, coreAsarMissing: false, qids: ["q1"], error: "Move failed (error 31). Is the file in use?", path: "C:\\x\\index.js" });
  say(tab, "repair", { ok: true, needClose: false, coreAsarMissing: false, qids: ["q2"], error: "", path: "C:\\x\\index.js" });
  assert.deepEqual(toasts.map((t) => t.text), ["Move failed (error 31). Is the file in use?", "Discord core repaired. Change your password next."]);
  assert.match(toasts[0].tone, /inf/);
});

test("a restored loader is said to be watched by the guard from now on", () => {
  const { tab, toasts } = loadTab();
  say(tab, "quarantineRestore", { ok: true, id: "q1", error: "", guardWatches: true });
  say(tab, "quarantineRestore", { ok: true, id: "q2", error: "", guardWatches: false });
  assert.deepEqual(toasts.map((t) => t.text), ["Restored. Discord Guard leaves this file as it is now and watches it for changes from now on.", "Restored."]);
});
