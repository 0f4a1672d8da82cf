// The line charts: missing readings are gaps, the axis holds every value, and the text says the values.
import { test } from "node:test";
import assert from "node:assert/strict";
import { runsOf, axisRange, lineChart, agoText } from "../../../src/assets/page/js/charts.mjs";
import { healthSeries } from "../../../src/assets/page/js/pages/edge.mjs";

test("a missing reading breaks the line instead of drawing 0", () => {
  assert.deepEqual(runsOf([null, 20, 22, null, null, 30]), [[[1, 20], [2, 22]], [[5, 30]]]);
  assert.deepEqual(runsOf([]), []);
  const svg = lineChart([null, 20, 22, null, 18, 19], { label: "Ping", unit: " ms", max: 60 });
  assert.equal((svg.match(/<polyline/g) || []).length, 2);
  assert.match(svg, /aria-label="Ping: latest 19 ms, lowest 18 ms, highest 22 ms, 2 readings missing"/);
  assert.match(svg, /class="chart-last mono">19 ms</);
});

test("the health week reads a ping of 0 as no reply, RAM and disk as they are", () => {
  const hs = healthSeries([{ t: 1, ram: 40, disk: 70, ping: 0 }, { t: 2, ram: 0, disk: 71, ping: 23 }]);
  assert.deepEqual(hs, { ram: [40, 0], disk: [70, 71], ping: [null, 23] });
});

test("the axis ends hold every value on round steps; the age of the first reading", () => {
  assert.deepEqual(axisRange([12, 40], { max: 100 }), { lo: 0, hi: 100 });
  assert.deepEqual(axisRange([12, 73], { max: 60 }), { lo: 0, hi: 80 });
  assert.deepEqual(axisRange([null, 130], { max: 60 }), { lo: 0, hi: 150 });
  assert.match(lineChart([], { label: "RAM" }), /RAM: no readings yet/);
  assert.deepEqual([30, 600, 7200, 6 * 86400].map(agoText), ["30 s ago", "10 min ago", "2 h ago", "6 d ago"]);
});
