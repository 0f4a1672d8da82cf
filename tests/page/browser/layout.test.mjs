// The demo PC's every page at the four window sizes people use, activity open and closed: no text
// cut, nothing drawn over anything, cards apart and not stretched, a navigation that says it
// scrolls, and a screenshot of each into BUILD/page-shots.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { SHOTS } from "../lib/paths.mjs";
import { useApp, nav, layoutProblems } from "../lib/ui.mjs";
import { cardProblems } from "../lib/layout.mjs";
import { PAGES } from "../../../src/assets/page/js/shell.mjs";
import { TASKS, labelOf } from "../../../src/assets/page/js/commands.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const SIZES = [[460, 640], [800, 600], [1280, 800], [1920, 1080]];
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ demo: true, machine: { elevated: false } });

async function setActivity(page, open) {
  const narrow = await page.evaluate(() => innerWidth < 1000);
  if ((await page.isVisible(".activity")) === open) return;
  if (narrow) await page.click(open ? ".log-toggle" : ".log-close");
  else await page.click(".nav-foot[data-act=toggleLog]");
  await page.waitForFunction((o) => !!document.querySelector(".activity") === o || (!o && getComputedStyle(document.querySelector(".activity")).display === "none"), open);
}

test("every page of the demo PC lays out cleanly at 460×640, 800×600, 1280×800 and 1920×1080", { skip }, async () => {
  const { page, errors } = app;
  fs.mkdirSync(SHOTS, { recursive: true });
  const found = [];
  for (const [w, h] of SIZES) {
    await page.setViewportSize({ width: w, height: h });
    for (const id of PAGES) {
      await nav(page, id);
      await page.waitForTimeout(120);
      // The narrow window's activity is an overlay over the page: it is checked open on the wide ones.
      for (const open of w < 1000 ? [false] : [false, true]) {
        await setActivity(page, open);
        const where = `${id} ${w}×${h}${open ? " activity" : ""}`;
        for (const p of [...(await layoutProblems(page)), ...(await cardProblems(page))]) found.push(`${where}: ${p}`);
        await page.evaluate(() => (window.__rgw.held = true));
        await page.mouse.move(w / 2, 10);
        await page.screenshot({ path: path.join(SHOTS, `${id}-${w}x${h}${open ? "-activity" : ""}.png`) });
        await page.evaluate(() => (window.__rgw.held = false));
      }
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  assert.deepEqual(found, [], `${found.length} layout faults:\n${found.join("\n")}`);
  // The demo's game covers come from the web, which the test browser has none of.
  assert.deepEqual(errors.filter((e) => !/ERR_INTERNET_DISCONNECTED/.test(e)), []);
});

test("the running task's chip in the top bar cuts no short name at any size", { skip }, async () => {
  const { page } = app;
  // Every task whose name is short enough that the layout check calls cutting it a fault.
  const tasks = [...TASKS].filter((cmd) => labelOf(cmd).length < 16);
  const found = [];
  try {
    for (const [w, h] of SIZES) {
      await page.setViewportSize({ width: w, height: h });
      await nav(page, "edge");
      await page.evaluate(() => (window.__rgw.held = true));
      for (const cmd of tasks) {
        // The snapshot names the running task, as the host's does (also for the page's own refreshes).
        const state = { type: "state", busy: true, task: cmd, taskLabel: labelOf(cmd) };
        for (const p of [...(await layoutProblems(page, state)), ...(await cardProblems(page))]) found.push(`${cmd} ${w}×${h}: ${p}`);
      }
      await page.evaluate(() => (window.__rgw.held = false));
    }
  } finally {
    await page.evaluate(() => (window.__rgw.held = false));
    await page.setViewportSize({ width: 1280, height: 800 });
  }
  assert.deepEqual(found, []);
});
