// Figures that must add up: the ticked total, the shader card, the speed test, the running task and the hidden IP.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createState } from "../../../src/assets/page/js/state.mjs";
import { liveValue } from "../../../src/assets/page/js/live.mjs";
import { selectedTotal } from "../../../src/assets/page/js/pages/clean.mjs";
import { shaderTotal } from "../../../src/assets/page/js/pages/edge.mjs";
import { elapsedText, taskPercent, hideSecrets, toolCard } from "../../../src/assets/page/js/widgets.mjs";

test("a folder that two ticked rows name counts once in the ticked total", () => {
  const MB = 1024 * 1024;
  const rows = [
    { name: "User Temp", path: "C:\\Users\\Gamer\\AppData\\Local\\Temp", bytes: 500 * MB, size: "500.0 MB", selected: true },
    { name: "LocalAppData Temp", path: "C:\\USERS\\gamer\\AppData\\Local\\Temp", bytes: 500 * MB, size: "500.0 MB", selected: true },
    { name: "Windows Temp", path: "C:\\Windows\\Temp", bytes: 31.5 * MB, size: "31.5 MB", selected: true },
    { name: "Prefetch", path: "C:\\Windows\\Prefetch", bytes: 9 * MB, size: "9.0 MB", selected: false },
  ];
  assert.equal(selectedTotal(rows), "531.5 MB");
  // An older snapshot without paths or bytes still adds its size texts.
  assert.equal(selectedTotal([{ name: "a", size: "1.0 KB", selected: true }, { name: "b", size: "1.0 KB", selected: true }]), "2.0 KB");
});

test("the shader card's total is the sum of its rows", () => {
  const rows = [{ name: "NVIDIA DX", bytes: 600 * 1024 * 1024 }, { name: "Steam", bytes: 232 * 1024 * 1024 }];
  assert.equal(shaderTotal(rows), "832.0 MB");
  assert.equal(shaderTotal([]), "0.0 B");
});

test("the speed test's big numbers show the engine's measure when the page's own could not run", () => {
  const S = createState(0);
  assert.equal(liveValue(S, "spdDl").text, "—", "before any test");
  S.speedDl = 37.3;
  S.speedPing = 21;
  assert.equal(liveValue(S, "spdDl").text, "37.3 Mbps");
  assert.equal(liveValue(S, "spdPing").text, "21 ms");
  S.spd = { run: false, ping: "12 ms", dl: "250.4", pct: 1 };
  assert.equal(liveValue(S, "spdDl").text, "250.4 Mbps", "the page's own measure when it has one");
});

test("the running task's time and progress", () => {
  const cases = [[0, "0:00"], [65.9, "1:05"], [3725, "1:02:05"]];
  for (const [s, text] of cases) assert.equal(elapsedText(s), text);
  assert.equal(taskPercent({ taskDone: 3, taskTotal: 12 }), 25);
  assert.equal(taskPercent({ taskDone: 0, taskTotal: 0 }), null);
  const S = { ...createState(0), taskSecs: 10, taskSeenAt: 1000 };
  assert.equal(liveValue(S, "taskTime").text.length > 0, true);
});

test("the public IP is blurred in every text the page shows, whatever else the text holds", () => {
  const cases = [
    ["[10:00:00] Public IP 198.51.100.7", "198.51.100.7"],
    ["Your address 198.51.100.7 was checked", "198.51.100.7"],
    ["Public IP 2001:db8::1 <b>", "2001:db8::1"],
  ];
  for (const [text, ip] of cases) {
    const html = hideSecrets(text, ip);
    assert.match(html, new RegExp(`<span class="reveal"[^>]*>${ip.replace(/\./g, "\\.")}</span>`), text);
    assert.equal(html.split(ip).length - 1, 1, `shown once, inside the blur: ${html}`);
    assert.ok(!html.includes("<b>"), "the rest stays escaped");
  }
  assert.equal(hideSecrets("Scan complete", "198.51.100.7"), "Scan complete");
});

test("the running card shows its step, its time and, for countable work, a bar", () => {
  const S = { ...createState(0), busy: true, task: "scan", taskLabel: "Scan", taskStep: "Measuring Windows Temp", taskSecs: 65, taskDone: 3, taskTotal: 12 };
  const html = toolCard(S, { title: "Scan", sub: "Measure reclaimable files.", risk: "safe", cmd: "scan" });
  assert.match(html, /data-live="taskStep">Measuring Windows Temp</);
  assert.match(html, /data-live="taskTime">1:05</);
  assert.match(html, /role="progressbar"[^>]*aria-valuenow="25"/);
  const uncounted = toolCard({ ...S, taskTotal: 0 }, { title: "Scan", sub: "", risk: "safe", cmd: "scan" });
  assert.doesNotMatch(uncounted, /progressbar/);
});
