// Renders pushed by Rigwarden wait while a mouse button is held, so the press keeps its click.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRenderGate, HOLD_MS } from "../../../src/assets/page/js/gate.mjs";

// A gate on a hand-moved clock; timers run when the clock passes them.
function gateOnClock() {
  const clock = { t: 1000 };
  const renders = [];
  let timers = [];
  const gate = createRenderGate(() => renders.push(clock.t), { now: () => clock.t, after: (fn, ms) => timers.push({ at: clock.t + ms, fn }) });
  const advance = (ms) => {
    clock.t += ms;
    const due = timers.filter((x) => x.at <= clock.t);
    timers = timers.filter((x) => x.at > clock.t);
    due.forEach((x) => x.fn());
  };
  return { gate, renders, advance };
}

test("a render asked for during a press runs once, after the release's click; none is made up", () => {
  const { gate, renders, advance } = gateOnClock();
  gate.request();
  assert.equal(renders.length, 1, "no press: at once");
  gate.press();
  gate.request();
  gate.request();
  assert.equal(renders.length, 1, "held");
  gate.release();
  assert.equal(renders.length, 1, "not inside the release itself, where it would take the button before its click");
  advance(0);
  assert.equal(renders.length, 2, "once for both requests");
  gate.press();
  gate.release();
  advance(HOLD_MS);
  assert.equal(renders.length, 2, "a press with nothing asked renders nothing");
});

test("a press whose release never comes holds renders for HOLD_MS at most, and an earlier press's limit does not cut a later one short", () => {
  const { gate, renders, advance } = gateOnClock();
  gate.press();
  gate.request();
  advance(HOLD_MS - 1);
  assert.equal(renders.length, 0);
  advance(1);
  assert.equal(renders.length, 1, "drawn when the press reaches the limit, with no new message");
  gate.request();
  assert.equal(renders.length, 2, "a press past the limit holds nothing");

  gate.release();
  gate.press();
  advance(2000);
  gate.request();
  gate.release();
  advance(0);
  assert.equal(renders.length, 3);
  gate.press();
  gate.request();
  advance(HOLD_MS - 2000);
  assert.equal(renders.length, 3, "the earlier press's limit passed: it cuts nothing short");
  advance(2000);
  assert.equal(renders.length, 4);

  gate.release();
  gate.press();
  gate.request();
  advance(1000);
  gate.press(); // a second finger
  advance(HOLD_MS);
  assert.equal(renders.length, 5, "a second press while one waits keeps a limit");
});
