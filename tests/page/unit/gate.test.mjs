// Renders pushed by Rigwarden wait while a mouse button is held, so the press keeps its click.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRenderGate, HOLD_MS } from "../../../src/assets/page/js/gate.mjs";

function gateAt(clock) {
  const log = [];
  const later = [];
  const gate = createRenderGate(() => log.push("render"), { now: () => clock.t, later: (fn) => later.push(fn) });
  return { gate, log, runLater: () => later.splice(0).forEach((fn) => fn()) };
}

test("a render asked for during a press runs once, after the release's click; none is made up", () => {
  const clock = { t: 1000 };
  const { gate, log, runLater } = gateAt(clock);
  gate.request();
  assert.deepEqual(log, ["render"], "no press: at once");
  gate.press();
  gate.request();
  gate.request();
  assert.equal(log.length, 1, "held");
  gate.release();
  assert.equal(log.length, 1, "not inside the release itself, where it would take the button before its click");
  runLater();
  assert.equal(log.length, 2, "once for both requests");
  gate.press();
  gate.release();
  runLater();
  assert.equal(log.length, 2, "a press with nothing asked renders nothing");
});

test("a press held past the limit, or whose release never came, no longer holds renders", () => {
  const clock = { t: 0 };
  const { gate, log } = gateAt(clock);
  gate.press();
  clock.t = HOLD_MS - 1;
  gate.request();
  assert.equal(log.length, 0);
  clock.t = HOLD_MS;
  gate.request();
  assert.equal(log.length, 1);
});
