// Command answers, task outcomes, the running task, the connection and redraws of every state member.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createState, applyMessage } from "../../../src/assets/page/js/state.mjs";
import { sampleState } from "../lib/fixtures.mjs";

const ctx = { textFocus: false };

test("answers: a start line without a toast, refusals red, notice kinds coloured, the page's own commands unlogged", () => {
  const cases = [
    ["task started", { ok: true, toast: false, text: "[10:00:00] Scan started...", cmd: "scan", label: "Scan", kind: "start" }, "inf", null],
    ["refused", { ok: false, toast: true, text: "[10:00:01] Already working.", cmd: "scan", label: "Scan", kind: "refused" }, "bad", "bad"],
    ["inline issue", { ok: false, toast: true, text: "[10:00:02] DNS change needs Administrator.", cmd: "dnsCf", kind: "issue" }, "bad", "bad"],
    ["inline notice", { ok: true, toast: true, text: "[10:00:03] Auto-tune OFF for val.", cmd: "x", kind: "notice" }, "warn", "warn"],
    ["inline done", { ok: true, toast: true, text: "[10:00:04] Saved.", cmd: "saveSettings", kind: "done" }, "ok", "ok"],
    ["opening a page", { ok: true, toast: true, text: "[10:00:05] Audio devices read.", cmd: "audioRefresh", kind: "done" }, null, null],
    ["ticking a box", { ok: true, toast: true, text: "[10:00:06] Scan complete ~799.9 MB", cmd: "scanToggle", kind: "done" }, null, null],
    ["the page coming to the front", { ok: true, toast: false, text: "Page in front: done.", cmd: "pageFront", kind: "done" }, null, null],
    ["a page's own command that failed", { ok: false, toast: true, text: "Could not read audio.", cmd: "audioRefresh", kind: "issue" }, null, "bad"],
    ["unknown", { ok: false, toast: false, text: "Unknown command.", cmd: "copyIp", kind: "unknown" }, "bad", null],
    ["an older host's answer", { ok: true, toast: true, text: "Done." }, "ok", "ok"],
  ];
  for (const [name, m, logKind, toastKind] of cases) {
    const S = createState(0);
    const out = applyMessage(S, m, ctx);
    if (logKind === null) assert.deepEqual(S.logs.map((l) => l.text), ["Session ready."], name);
    else assert.equal(S.logs[0].kind, logKind, name);
    assert.equal(out.toast ? out.toast.kind : null, toastKind, name);
  }
});

test("a task's outcome is logged with its kinds, toasted by its last Issue or else its last word, and ends the busy state", () => {
  const S = createState(0);
  applyMessage(S, { ok: true, toast: false, text: "Clean selected files started...", cmd: "cleanSelected", label: "Clean selected files", kind: "start" }, ctx);
  assert.deepEqual([S.busy, S.task, S.taskLabel], [true, "cleanSelected", "Clean selected files"]);
  const out = applyMessage(S, {
    type: "taskDone", cmd: "cleanSelected", label: "Clean selected files", ok: true,
    notices: [{ kind: "plain", text: "[10:00:09] Moving 3 files" }, { kind: "done", text: "[10:00:10] Freed ~621.6 MB" }, { kind: "notice", text: "[10:00:10] 2 files were in use." }],
  }, ctx);
  assert.deepEqual(S.logs.slice(0, 3).map((l) => [l.kind, l.text]), [
    ["warn", "[10:00:10] 2 files were in use."], ["ok", "[10:00:10] Freed ~621.6 MB"], ["inf", "[10:00:09] Moving 3 files"],
  ]);
  assert.deepEqual(out.toast, { text: "[10:00:10] 2 files were in use.", kind: "warn" });
  assert.equal(out.render, true);
  assert.deepEqual([S.busy, S.task], [false, ""]);

  const failed = applyMessage(S, { type: "taskDone", cmd: "sfc", label: "SFC scan", ok: false, notices: [{ kind: "issue", text: "SFC failed." }, { kind: "done", text: "Log saved." }] }, ctx);
  assert.deepEqual(failed.toast, { text: "SFC failed.", kind: "bad" });
  const finished = applyMessage(S, { type: "taskDone", cmd: "sfc", label: "SFC scan", ok: true, notices: [{ kind: "notice", text: "SFC running." }, { kind: "done", text: "SFC finished." }] }, ctx);
  assert.deepEqual(finished.toast, { text: "SFC finished.", kind: "ok" });
  const silent = applyMessage(S, { type: "taskDone", cmd: "hardware", label: "Hardware snapshot", ok: true, notices: [] }, ctx);
  assert.deepEqual(silent.toast, { text: "Hardware snapshot finished.", kind: "inf" });
  assert.equal(S.logs[0].text, "Hardware snapshot finished.");
  // The refresh sent on opening Edge: not logged, toasted only when something went wrong.
  const quiet = applyMessage(S, { type: "taskDone", cmd: "edgeRefresh", label: "Refresh Edge", ok: true, notices: [{ kind: "plain", text: "Queue checklist 1/8" }, { kind: "done", text: "Audio devices: 2" }] }, ctx);
  assert.equal(quiet.toast ?? null, null);
  assert.equal(S.logs[0].text, "Hardware snapshot finished.");
  const wrong = applyMessage(S, { type: "taskDone", cmd: "edgeRefresh", label: "Refresh Edge", ok: false, notices: [{ kind: "issue", text: "Latency score failed." }] }, ctx);
  assert.deepEqual(wrong.toast, { text: "Latency score failed.", kind: "bad" });
});

test("a running task's notes are logged as they come, its grey lines as one block in their order, and its outcome repeats none", () => {
  const S = createState(0);
  applyMessage(S, { ok: true, toast: false, text: "[10:00:00] Network diagnostics started...", cmd: "netDiag", label: "Network diagnostics", kind: "start" }, ctx);
  const lines = ["[10:00:01] Network diagnostics...", "[10:00:01] Windows IP Configuration", "[10:00:01]    IPv4 Address. . . : 192.168.1.20"];
  for (const text of lines) applyMessage(S, { type: "taskNote", cmd: "netDiag", label: "Network diagnostics", kind: "plain", text }, ctx);
  applyMessage(S, { type: "state", busy: true, task: "netDiag", taskLabel: "Network diagnostics", taskStep: "IPv4 Address. . . : 192.168.1.20", taskSecs: 4, taskDone: 0, taskTotal: 0 }, ctx, 1000);
  assert.equal(S.logs[0].text, lines[0], "one entry, headed by its first line");
  assert.deepEqual(S.logs[0].block, lines, "the block keeps the tool's order");
  assert.equal(S.taskStep, "IPv4 Address. . . : 192.168.1.20");
  assert.equal(S.taskSecs, 4);
  applyMessage(S, { type: "taskNote", cmd: "netDiag", label: "Network diagnostics", kind: "done", text: "[10:00:02] Path looks healthy." }, ctx);
  const out = applyMessage(S, {
    type: "taskDone", cmd: "netDiag", label: "Network diagnostics", ok: true,
    notices: [...lines.map((text) => ({ kind: "plain", text })), { kind: "done", text: "[10:00:02] Path looks healthy." }],
  }, ctx);
  assert.deepEqual(S.logs.slice(0, 3).map((l) => l.text), ["[10:00:02] Path looks healthy.", lines[0], "[10:00:00] Network diagnostics started..."]);
  assert.deepEqual(out.toast, { text: "[10:00:02] Path looks healthy.", kind: "ok" });
  assert.deepEqual([S.busy, S.taskStep, S.noted], [false, "", []]);
});

test("a ping's answer shows on its card as well as in the log", () => {
  const S = createState(0);
  applyMessage(S, { ok: true, toast: true, text: "[10:00:00] Cloudflare ping 23 ms", cmd: "pingCf", label: "Cloudflare ping", kind: "done" }, ctx);
  assert.deepEqual(S.pings.pingCf, { text: "Cloudflare ping 23 ms", ok: true });
  assert.equal(S.logs[0].text, "[10:00:00] Cloudflare ping 23 ms");
});

test("the snapshot's task members drive the busy state", () => {
  const S = createState(0);
  applyMessage(S, { type: "state", busy: true, task: "sfc", taskLabel: "SFC scan" }, ctx);
  assert.deepEqual([S.busy, S.task, S.taskLabel], [true, "sfc", "SFC scan"]);
  const out = applyMessage(S, { type: "state", busy: false, task: "", taskLabel: "" }, ctx);
  assert.deepEqual([S.busy, S.task, out.render], [false, "", true]);
});

test("the connection: down and back are logged once each, red then green", () => {
  const S = createState(0);
  applyMessage(S, { type: "rgwLink", up: false }, ctx);
  applyMessage(S, { type: "rgwLink", up: false }, ctx);
  assert.equal(S.link, "down");
  assert.equal(S.logs[0].kind, "bad");
  applyMessage(S, { type: "rgwLink", up: true }, ctx);
  assert.equal(S.link, "up");
  assert.deepEqual(S.logs.slice(0, 2).map((l) => l.kind), ["ok", "bad"]);
});

test("every state member the page draws is redrawn or refreshed in place when it changes", () => {
  const base = sampleState();
  const changed = {
    ram: 93, disk: "1.0 GB", admin: true, reboot: true, gpu: "Radeon RX 7800 XT", host: "OTHER-PC", status: "Scan complete",
    diskPct: 97, diskTotal: "1.8 TB", pubIp: "198.51.100.7", speedPing: 33, speedDl: 88.8, nic: "Ethernet 2", ipv4: "10.0.0.9",
    dns: "9.9.9.9", gw: "10.0.0.1", ver: "9.9.9", busy: true, task: "scan", taskLabel: "Scan",
    scan: [{ name: "Temp", size: "1.0 MB", reason: "r", selected: true }], procs: [{ pid: 9, name: "x.exe", ram: "1 MB", lock: false }],
    folders: [{ path: "C:\\Games", size: "9.0 GB", bytes: 9e9 }],
    updateAvail: true, updateUrl: "https://rigwarden.gg/r.exe", updateMsg: "New version",
  };
  for (const [key, value] of Object.entries(changed)) {
    const S = createState(0);
    applyMessage(S, base, ctx);
    const out = applyMessage(S, { ...base, [key]: value }, ctx);
    assert.ok(out.render || out.live, key);
    assert.deepEqual(S[key], value, key);
    if (!["ram", "disk", "diskPct", "diskTotal", "procs", "status"].includes(key)) assert.equal(out.render, true, `${key} is not a live field: the page is drawn again`);
  }
});
