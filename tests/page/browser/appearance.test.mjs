// Appearance choices are kept in local storage and survive a reload.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useApp, nav, waitForSent } from "../lib/ui.mjs";
import { SHOTS } from "../lib/paths.mjs";
import { THEMES } from "../../../src/assets/page/js/themes.mjs";

const app = useApp();

const cssVar = (page, name) => page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

test("theme, density, language and accent persist across a reload", async () => {
  const { page } = app;
  await nav(page, "settings");
  await page.click('[data-act=theme][data-arg="christmas"]');
  assert.equal(await page.getAttribute("body", "data-bg"), "xmas", "a holiday theme brings its background");
  assert.equal(await page.locator(".holiday-marks .mark").count(), 2);
  await page.click('[data-act=theme][data-arg="ice"]');
  assert.equal(await page.getAttribute("body", "data-bg"), "off", "leaving it resets the holiday background");
  await page.click('[data-act=density][data-arg="compact"]');
  await page.evaluate(() => {
    const input = document.querySelector("input[type=color][data-act=accent]");
    input.value = "#22cc88";
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.click('[data-act=accst][data-arg="fade"]');
  await waitForSent(page, (c) => c.cmd === "setOpt" && c.key === "fade" && c.user === "1", "setOpt fade");
  await page.click('[data-act=lang][data-arg="de"]');
  assert.equal(await page.textContent('.nav-item[data-arg="settings"] .nav-label'), "Einstellungen");

  await page.reload();
  await page.waitForSelector(".nav .nav-item");
  assert.equal(await cssVar(page, "--accent"), "#22cc88");
  assert.equal(await cssVar(page, "--bg"), "#070b12");
  assert.equal(await page.getAttribute("body", "data-density"), "compact");
  assert.equal(await page.getAttribute("body", "data-accst"), "fade");
  assert.equal(await page.textContent('.nav-item[data-arg="settings"] .nav-label'), "Einstellungen");
  assert.equal(await page.textContent('.nav-title[data-arg="Your PC"] span'), "Dein PC");

  await nav(page, "settings");
  await page.click('[data-act=theme][data-arg="violet"]');
  assert.equal(await cssVar(page, "--accent"), "#8b6cff", "choosing a theme clears the custom accent");
  await page.click("[data-act=resetLook]");
  await page.waitForSelector(".toast >> text=Appearance reset.");
  assert.equal(await cssVar(page, "--accent"), "#e11d2e");
  assert.equal(await page.getAttribute("body", "data-density"), "comfy");
  assert.equal(await page.getAttribute("body", "data-bg"), "off");
  assert.equal(await page.getAttribute("body", "data-accst"), "static");
  const stored = await page.evaluate(() => ["rgw_theme", "rgw_bg", "rgw_den", "rgw_accent", "rgw_accst", "rgw_bgop", "rgw_bgdim", "rgw_bgblur", "rgw_bgfit"].map((k) => localStorage.getItem(k)));
  assert.deepEqual(stored, ["korrin", "off", "comfy", null, "static", "100", "60", "0", "cover"]);
});

test("an imported background over 2 MB is refused; a small one becomes the Imported background", async () => {
  const { page } = app;
  await nav(page, "settings");
  await page.click('[data-act=stab][data-arg="appearance"]');
  const big = Buffer.alloc(2 * 1024 * 1024 + 1, 0);
  await page.setInputFiles("input[type=file][data-act=bgFile]", { name: "big.png", mimeType: "image/png", buffer: big });
  await page.waitForSelector(".toast >> text=Image must be under 2 MB.");
  assert.equal(await page.locator('[data-act=bg][data-arg="custom"]').count(), 0);
  const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");
  await page.setInputFiles("input[type=file][data-act=bgFile]", { name: "small.png", mimeType: "image/png", buffer: png });
  await page.waitForSelector('[data-act=bg][data-arg="custom"].on');
  assert.equal(await page.locator("#bg .bg-image").count(), 1);
  await page.reload();
  await page.waitForSelector(".nav .nav-item");
  assert.equal(await page.getAttribute("body", "data-bg"), "custom");
  assert.equal(await page.locator("#bg .bg-image").count(), 1);
});

test("the first start in autumn switches to Halloween once; a theme chosen afterwards sticks", async () => {
  const { page } = app;
  const restart = async (flag) => {
    await page.evaluate((f) => {
      localStorage.setItem("rgw_theme", "ice");
      localStorage.setItem("rgw_bg", "grid");
      if (f) localStorage.setItem("rgw_spooky_2026", f);
      else localStorage.removeItem("rgw_spooky_2026");
    }, flag);
    await page.reload();
    await page.waitForSelector(".nav .nav-item");
    return [await page.evaluate(() => localStorage.getItem("rgw_theme")), await page.getAttribute("body", "data-bg")];
  };
  await page.clock.setFixedTime(new Date(2026, 5, 15, 12, 0, 0));
  assert.deepEqual(await restart(null), ["ice", "grid"], "June leaves the choice alone");
  await page.clock.setFixedTime(new Date(2026, 9, 15, 12, 0, 0));
  assert.deepEqual(await restart(null), ["halloween", "spooky"], "the first October start switches");
  assert.deepEqual(await restart("1"), ["ice", "grid"], "once switched, a later choice sticks");
});

test("every theme applies its colours; a screenshot of each goes to the shots folder", async () => {
  const { page } = app;
  fs.mkdirSync(path.join(SHOTS, "themes"), { recursive: true });
  for (const t of THEMES) {
    await nav(page, "settings");
    await page.click(`[data-act=theme][data-arg="${t.id}"]`);
    await nav(page, "clean");
    assert.equal(await cssVar(page, "--accent"), t.accent, t.id);
    assert.equal(await cssVar(page, "--surface"), t.surface, t.id);
    await page.screenshot({ path: path.join(SHOTS, "themes", `${t.id}.png`) });
  }
});
