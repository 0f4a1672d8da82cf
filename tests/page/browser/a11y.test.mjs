// Assistive technology and the keyboard on the demo PC: axe-core finds nothing on any page, a skip
// link leads to the page, tool buttons say what they run, and a dialog keeps Tab inside it and
// gives focus back when Escape closes it.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import { useApp, nav } from "../lib/ui.mjs";
import { PAGES } from "../../../src/assets/page/js/shell.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const AXE = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip ? {} : useApp({ demo: true, machine: { elevated: false } });

// axe-core's violations on what is on screen now, as "rule: target" lines.
export async function axeViolations(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(AXE);
  return page.evaluate(async () => {
    // Colours are judged as they end up, not halfway through a dialog's fade-in.
    await Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity).map((a) => a.finished.catch(() => {})));
    const r = await window.axe.run(document, { resultTypes: ["violations"] });
    return r.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(" ")} (${n.failureSummary?.split("\n")[1]?.trim() || v.help})`));
  });
}

test("axe-core finds no violations on any page, with the activity panel open", { skip }, async () => {
  const { page } = app;
  if (!(await page.isVisible("#activity-list"))) await page.click(".nav-foot[data-act=toggleLog]");
  await page.waitForSelector("#activity-list");
  const found = [];
  for (const id of PAGES) {
    await nav(page, id);
    await page.waitForTimeout(150);
    for (const v of await axeViolations(page)) found.push(`${id}: ${v}`);
  }
  assert.deepEqual(found, []);
});

test("a skip link is the first stop and leads to the page", { skip }, async () => {
  const { page } = app;
  await nav(page, "overview");
  const first = await page.evaluate(() => document.querySelector("#app a[href], #app button, #app input, #app select, #app [tabindex]:not([tabindex='-1'])")?.textContent);
  assert.equal(first, "Skip to the page");
  assert.equal(await page.isVisible(".skip-link"), true);
  const hidden = await page.$eval(".skip-link", (a) => a.getBoundingClientRect().bottom <= 0);
  assert.equal(hidden, true, "out of sight until focused");
  await page.focus(".skip-link");
  assert.equal(await page.$eval(".skip-link", (a) => a.getBoundingClientRect().top >= 0), true, "in sight when focused");
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "main");
});

test("every tool button says what it runs", { skip }, async () => {
  const { page } = app;
  const vague = [];
  for (const id of PAGES) {
    await nav(page, id);
    const names = await page.evaluate(() =>
      [...document.querySelectorAll("#main button")].map((b) => (b.getAttribute("aria-label") || b.textContent || "").trim()));
    for (const n of names) if (/^(run|go|ok|apply|open)$/i.test(n)) vague.push(`${id}: "${n}"`);
  }
  assert.deepEqual(vague, []);
});

test("Tab stays inside the confirmation box and Escape gives focus back to the button that opened it", { skip }, async () => {
  const { page } = app;
  await nav(page, "clean");
  const opener = page.locator('[data-act=go][data-arg="deepClean"]').first();
  await opener.focus();
  await page.keyboard.press("Enter");
  await page.waitForSelector(".modal");
  assert.deepEqual(await axeViolations(page), [], "with the box open");
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press(i % 2 ? "Shift+Tab" : "Tab");
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest(".modal")), true, `focus left the box after ${i + 1} presses`);
  }
  for (let i = 0; i < 5; i++) await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => !!document.activeElement?.closest(".modal")), true);
  await page.keyboard.press("Escape");
  await page.waitForSelector(".modal", { state: "detached" });
  assert.equal(await page.evaluate(() => document.activeElement?.dataset?.arg), "deepClean");

  // The palette too.
  await page.locator(".nav-item[data-arg=clean]").focus();
  await page.keyboard.press("Control+k");
  await page.waitForSelector("#pal-input");
  await page.keyboard.type("dns");
  assert.deepEqual(await axeViolations(page), [], "with the palette open");
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest(".palette")), true);
  }
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => document.activeElement?.dataset?.arg), "clean");
});
