// How native messages are merged into the page state and what the page redraws.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createState, applyMessage } from "../../../src/assets/page/js/state.mjs";

const state = (over) => ({ type: "state", ...over });

test("scalar members: numbers and flags when present, texts when not empty", () => {
  const S = createState(0);
  S.ram = 50;
  S.host = "OLD";
  S.nic = "Ethernet";
  applyMessage(S, state({ ram: 0, admin: true, reboot: false, speedDl: 12.5, host: "", gpu: "RTX", dns: null, diskPct: null }));
  assert.equal(S.ram, 0, "a zero percent is taken");
  assert.equal(S.admin, true);
  assert.equal(S.speedDl, 12.5);
  assert.equal(S.host, "OLD", "an empty text keeps the previous value");
  assert.equal(S.gpu, "RTX");
  assert.equal(S.dns, "DHCP", "null keeps the initial value");
  assert.equal(S.diskPct, 0);
  assert.equal(S.nic, "Ethernet", "a snapshot without adapter members keeps the adapter");
});

test("what a snapshot redraws", () => {
  const rows = [{ name: "Temp", size: "1.0 MB", reason: "r", selected: true }];
  const cases = [
    ["same list sizes: live fields only", {}, state({ ram: 3, scan: [] }), false, { render: false, live: true }],
    ["scan rows appear", {}, state({ scan: rows }), false, { render: true, live: false }],
    ["folder count changes", {}, state({ folders: [{ path: "C:\\x", size: "1 GB", bytes: 1 }] }), false, { render: true, live: false }],
    ["typing: live fields only, even when rows change", {}, state({ scan: rows }), true, { render: false, live: true }],
    ["discord card changes on help", { page: "help" }, state({ discord: { ok: true } }), false, { render: true, live: false }],
    ["discord card changes elsewhere", { page: "overview" }, state({ discord: { ok: true } }), false, { render: false, live: true }],
    ["game list changes on audio", { page: "audio" }, state({ installed: [{ id: "fn", name: "Fortnite" }] }), false, { render: true, live: false }],
    ["tunes change on games while typing", { page: "games" }, state({ tunes: { val: true } }), true, { render: false, live: true }],
    ["unchanged edge object on edge", { page: "edge" }, state({ edge: {} }), false, { render: false, live: true }],
    ["audio state changes on audio", { page: "audio" }, state({ audioFx: { preset: "x" } }), false, { render: true, live: false }],
  ];
  for (const [name, setup, msg, textFocus, want] of cases) {
    const S = Object.assign(createState(0), setup);
    const out = applyMessage(S, msg, { textFocus });
    assert.deepEqual({ render: out.render, live: out.live }, want, name);
  }
});

test("snapshot objects and lists are replaced; the edge object keeps its empty defaults", () => {
  const S = createState(0);
  const out = applyMessage(S, state({ edge: { latScore: 80, checks: [{ id: "a", ok: true }] }, installed: [{ id: "fn" }], procs: [{ pid: 1 }] }));
  assert.equal(S.edge.latScore, 80);
  assert.deepEqual(S.edge.overlays, []);
  assert.equal(S.edge.code, "");
  assert.deepEqual(S.procs, [{ pid: 1 }]);
  assert.equal(out.gamesChanged, true);
  assert.equal(applyMessage(S, state({ installed: [{ id: "fn" }] })).gamesChanged, false);
});

test("acknowledgements: logged once per distinct text, toasted every time", () => {
  const S = createState(0);
  const ack = { ok: true, toast: true, text: "[18:01:02] Saved." };
  const first = applyMessage(S, ack, { textFocus: false });
  const second = applyMessage(S, ack, { textFocus: false });
  assert.deepEqual(first.toast, { text: "[18:01:02] Saved.", kind: "ok" });
  assert.deepEqual(second.toast, first.toast);
  assert.deepEqual(S.logs.map((l) => l.text), ["[18:01:02] Saved.", "Session ready."]);
  assert.equal(first.render, true);

  const failed = applyMessage(S, { ok: false, text: "Update ready." }, { textFocus: true });
  assert.equal(S.logs[0].kind, "bad");
  assert.equal(failed.toast, null, "no toast unless toast is true");
  assert.equal(failed.render, false, "no redraw while typing");
});

test("update, protection and other messages", () => {
  const S = createState(0);
  const up = applyMessage(S, { type: "update", avail: true, url: "https://x/y.exe", ver: "2.0", msg: "New" });
  assert.deepEqual([S.updateAvail, S.updateUrl, S.updateMsg, up.render], [true, "https://x/y.exe", "New", true]);
  const logs = S.logs.length;
  const dp = applyMessage(S, { type: "dp", event: "scanDone", text: "not a log line" });
  assert.deepEqual([dp.dp, dp.render, S.logs.length], [true, false, logs]);
  assert.equal(applyMessage(S, { something: 1 }, { textFocus: false }).render, true);
  assert.equal(applyMessage(S, null, { textFocus: true }).render, false);
});
