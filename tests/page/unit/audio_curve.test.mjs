// The mix desk's picture of the chain: the filters Apply writes, their response, and what plays.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chainOf, biquad, responseDb, logGrid, tiltDb, autoPreamp, mixFor, playingText, SAMPLE_RATE } from "../../../src/assets/page/js/audio.mjs";

// A reference that shares nothing with the closed form: a sine run through the difference equations
// of the cascade until it settles, its output level against its input level.
function measuredDb(chain, hz, fs = SAMPLE_RATE) {
  const stages = chain.filters.map((f) => {
    const [b0, b1, b2, a0, a1, a2] = biquad(f, fs);
    return { b: [b0 / a0, b1 / a0, b2 / a0], a: [a1 / a0, a2 / a0], x1: 0, x2: 0, y1: 0, y2: 0 };
  });
  const n = Math.ceil(fs * 0.5), settle = Math.ceil(fs * 0.4);
  let inPow = 0, outPow = 0;
  for (let i = 0; i < n; i++) {
    const x0 = Math.sin((2 * Math.PI * hz * i) / fs);
    let v = x0;
    for (const s of stages) {
      const y = s.b[0] * v + s.b[1] * s.x1 + s.b[2] * s.x2 - s.a[0] * s.y1 - s.a[1] * s.y2;
      s.x2 = s.x1, s.x1 = v, s.y2 = s.y1, s.y1 = y;
      v = y;
    }
    if (i >= settle) inPow += x0 * x0, outPow += v * v;
  }
  return 10 * Math.log10(outPow / inPow) + tiltDb(chain.tilt, hz);
}

test("the response matches the filters run sample by sample, for the styles and an extreme mix", () => {
  const mixes = [mixFor("cod", null, {}), mixFor("mc", { style: "night" }, {}), { ...mixFor("val", null, {}), hpf: 160, boom: 10, steps: 10, q: 2.4, harsh: 8, air: 4, body: -4, target: 1 }];
  for (const mix of mixes) {
    const chain = chainOf(mix);
    const freqs = [30, 90, 210, 700, 2500, 5200, 7800, 12000];
    const got = responseDb(chain, freqs);
    freqs.forEach((hz, i) => assert.ok(Math.abs(got[i] - measuredDb(chain, hz)) < 0.05, `${mix.style} ${hz} Hz: ${got[i]} vs ${measuredDb(chain, hz)}`));
  }
});

test("the chain has the figures the core writes for the Probe style", () => {
  // The core's chain for RGWEQ2|cod|steps|80|7|-1|8|1.35|2|-2|12|-7|…
  const chain = chainOf(mixFor("cod", null, {}));
  assert.equal(chain.pre, -11.23);
  assert.deepEqual(chain.filters.map((f) => [f.type, f.fc, f.gain ?? null, f.q]), [
    ["HPQ", 80, null, 0.707], ["LSC", 210, -5.95, 0.7], ["PK", 280, -3.27, 1.05], ["PK", 900, -1, 0.85],
    ["PK", 2500, 6.56, 1.35], ["PK", 4000, 4.07, 1.35], ["PK", 7800, -1.4, 2.6], ["HSC", 11000, -2, 0.7],
  ]);
});

test("a single filter has its textbook points: gain at the peak, -3 dB at the high-pass corner", () => {
  const one = (f) => ({ filters: [f], tilt: null });
  assert.ok(Math.abs(responseDb(one({ type: "PK", fc: 2500, gain: 6, q: 1.35 }), [2500])[0] - 6) < 1e-9);
  assert.ok(Math.abs(responseDb(one({ type: "HPQ", fc: 100, q: Math.SQRT1_2 }), [100])[0] + 3.0103) < 1e-3);
  assert.ok(Math.abs(responseDb(one({ type: "LSC", fc: 210, gain: -6, q: 0.7 }), [20])[0] + 6) < 0.1);
  assert.ok(Math.abs(responseDb(one({ type: "HSC", fc: 11000, gain: 4, q: 0.7 }), [210])[0]) < 0.05);
});

test("auto preamp, the log grid and the tilt between its points", () => {
  // Headroom is the peak of the combined response plus 1.5 dB: a flat chain needs only the margin,
  // overlapping boosts need more than the loudest slider alone, a wide image more again.
  const flat = { hpf: 20, body: 0, air: 0, boom: 0, steps: 0, harsh: 0, q: 1.2 };
  assert.ok(Math.abs(autoPreamp(flat) + 1.5) < 0.05);
  const boosts = { ...flat, steps: 10, q: 0.7, body: 4, air: 4 };
  const peak = Math.max(...responseDb(chainOf(boosts), logGrid(4096)));
  assert.ok(peak > 8.2);
  assert.ok(Math.abs(autoPreamp(boosts) + peak + 1.5) < 0.02);
  assert.ok(autoPreamp({ ...flat, width: 40 }) < autoPreamp(flat) - 2);
  const g = logGrid(4, 20, 20000);
  assert.deepEqual(g.map((f) => Math.round(f)), [20, 200, 2000, 20000]);
  const pts = [[100, 0], [1000, 3]];
  assert.equal(tiltDb(pts, 50), 0);
  assert.ok(Math.abs(tiltDb(pts, Math.sqrt(100 * 1000)) - 1.5) < 1e-9);
  assert.equal(tiltDb(pts, 5000), 3);
});

test("what plays is said in names, never as the core's labels", () => {
  const cases = [
    [{ preset: "reset", style: "off", game: "" }, "Windows default, no EQ"],
    [{ preset: "cod:steps", style: "steps", game: "cod" }, "Probe for Call of Duty"],
    [{ preset: "night", style: "night", game: "all" }, "Night for all games"],
    [{ preset: "val:mix", style: "balanced", game: "val" }, "Your mix for Valorant (from Session)"],
    [{ preset: "custom", style: "steps", game: "apex" }, "Probe for Apex Legends, effects changed since"],
    [{ preset: "Ranked", style: "steps", game: "cod" }, "Profile “Ranked”"],
  ];
  for (const [fx, want] of cases) assert.equal(playingText(fx), want, JSON.stringify(fx));
});
