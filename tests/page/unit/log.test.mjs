// The page log, "last ran" texts and the newest result line.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createState, pushLog, lastRanText, lastResult, LOG_MAX } from "../../../src/assets/page/js/state.mjs";
import { lastCleanText } from "../../../src/assets/page/js/pages/clean.mjs";

test("pushLog keeps the newest line first, skips empty texts and repeats of the newest line", () => {
  const S = createState(0);
  assert.equal(pushLog(S, "", "ok"), false);
  assert.equal(pushLog(S, "Scan started...", "inf"), true);
  assert.equal(pushLog(S, "Scan started...", "ok"), false);
  assert.equal(pushLog(S, "Done.", "ok"), true);
  assert.equal(pushLog(S, "Scan started...", "inf"), true, "a repeat of an older line is logged again");
  assert.deepEqual(S.logs.map((l) => [l.kind, l.text]), [["inf", "Scan started..."], ["ok", "Done."], ["inf", "Scan started..."], ["inf", "Session ready."]]);
  assert.equal(S.status, "Scan started...");
  assert.match(S.logs[0].time, /^\d\d:\d\d:\d\d$/);
});

test("pushLog cuts long texts to 180 characters plus an ellipsis and treats the cut text as the newest line", () => {
  const S = createState(0);
  const long = "x".repeat(181);
  pushLog(S, long, "ok");
  assert.equal(S.logs[0].text, "x".repeat(180) + "…");
  assert.equal(pushLog(S, long, "ok"), false);
  pushLog(S, "y".repeat(180), "ok");
  assert.equal(S.logs[0].text, "y".repeat(180), "exactly 180 characters stay whole");
});

test("pushLog keeps at most 120 lines, dropping the oldest", () => {
  const S = createState(0);
  for (let i = 0; i < 150; i++) pushLog(S, `line ${i}`, "inf");
  assert.equal(S.logs.length, LOG_MAX);
  assert.equal(S.logs[0].text, "line 149");
  assert.equal(S.logs.at(-1).text, "line 30");
});

test("last ran text per elapsed time", () => {
  const now = 10_000_000;
  const cases = [
    [0, ""],
    [undefined, ""],
    [now, "1s ago"],
    [now - 400, "1s ago"],
    [now - 59_999, "59s ago"],
    [now - 60_000, "1m ago"],
    [now - 3_599_000, "59m ago"],
    [now - 3_600_000, "1h ago"],
    [now - 7_300_000, "2h ago"],
  ];
  for (const [then, want] of cases) assert.equal(lastRanText(then, now), want, `then=${then}`);
});

test("last result skips started lines; last clean takes the newest of the three clean commands", () => {
  const S = createState(0);
  assert.equal(lastResult(S), "Session ready.");
  pushLog(S, "Trim RAM started...", "inf");
  assert.equal(lastResult(S), "Session ready.");
  S.logs = [{ time: "", kind: "inf", text: "Scan started..." }];
  assert.equal(lastResult(S), "");
  const now = 1_000_000;
  assert.equal(lastCleanText(S, now), "Not yet");
  S.last = { quickOptimize: now - 7_200_000, deepClean: now - 120_000, scan: now - 1000 };
  assert.equal(lastCleanText(S, now), "2m ago");
});
