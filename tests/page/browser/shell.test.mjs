// The shell in the host: first render, navigation with window sizes, the palette, the
// confirmation box, blocked keys, and a screenshot of every page at the size it asks for.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { SHOTS } from "../lib/paths.mjs";
import { useApp, sent, waitForSent, nav, layoutProblems, deliver } from "../lib/ui.mjs";
import { windowSizeOf } from "../../../src/assets/page/js/commands.mjs";
import { PAGES } from "../../../src/assets/page/js/shell.mjs";
import { busyState } from "../lib/fixtures.mjs";

const app = useApp({ machine: { elevated: false, computerName: "PAGE-TEST-PC" } });

test("the shell renders without console errors, asks for its size and says it is ready", async () => {
  const { page, errors, browser } = app;
  await page.waitForSelector(".page-title");
  assert.equal(await page.textContent(".brand-mark"), "RGW");
  assert.equal(await page.textContent(".brand-name"), "Rigwarden");
  assert.match(await page.textContent(".chip-ver"), /^v\S+/);
  assert.match(await page.textContent(".chip-online"), /Online/);
  assert.equal(await page.textContent(".page-title"), "How is this PC?");
  assert.match(await page.textContent(".nav-item[data-arg=dp]"), /Discord Protection\s*NEW/);
  const cmds = await sent(page);
  assert.equal(cmds.filter((c) => c.cmd === "uiReady").length, 1);
  assert.deepEqual(cmds.find((c) => c.cmd === "winFit"), { cmd: "winFit", key: "1280x800" });
  assert.deepEqual(errors, []);
  assert.deepEqual(browser.outside, [], "no request leaves this machine");
});

test("window controls: none in a browser app window, which has its own frame; a host that carries them gets them", async () => {
  const { page } = app;
  await waitForSent(page, (c) => c.cmd === "hostCaps", "hostCaps");
  await page.waitForSelector(".topbar.framed");
  assert.equal(await page.locator(".winbtn").count(), 0);
  assert.equal(await page.locator("[data-drag]").count(), 0);

  await page.evaluate(() => (window.__rgw.held = true));
  await deliver(page, { type: "hostCaps", frame: false, ops: ["fit", "minimize", "drag", "close"] });
  assert.deepEqual(await page.locator(".winbtn").evaluateAll((b) => b.map((x) => x.getAttribute("aria-label"))), ["Minimise", "Close"]);
  await page.click(".winbtn[aria-label=Minimise]");
  await waitForSent(page, (c) => c.cmd === "winMin", "winMin");
  await page.mouse.move(400, 20);
  await page.mouse.down();
  await page.mouse.up();
  await waitForSent(page, (c) => c.cmd === "winDrag", "winDrag");
  await deliver(page, { type: "hostCaps", frame: true, ops: ["fit", "close"] });
  await page.evaluate(() => (window.__rgw.held = false));
});

test("a message from Rigwarden that arrives while a button is held down does not swallow its click", async () => {
  const { page } = app;
  await page.setViewportSize({ width: 1280, height: 800 });
  const wasOpen = await page.isVisible(".activity");
  await setActivity(page, false);
  const box = await page.locator(".nav-foot[data-act=toggleLog]").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  // A notice redraws the whole page, the pressed button included.
  await deliver(page, { text: "Pushed while the button was held.", kind: "plain" });
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector(".activity")?.textContent.includes("Pushed while the button was held."));
  await setActivity(page, wasOpen);
});

// The start window, the narrowest window, the narrow overlay layout and two wide ones.
const WIDTHS = [[420, 640], [460, 640], [900, 760], [1280, 800], [1320, 900]];
const SHOT_WIDTHS = new Set([460, 900, 1280]);

// Opens or closes the activity panel with the control the user has at this width.
async function setActivity(page, open) {
  const narrow = await page.evaluate(() => innerWidth < 1000);
  const shown = await page.isVisible(".activity");
  if (shown === open) return;
  if (narrow) await page.click(open ? ".log-toggle" : ".log-close");
  else await page.click(".nav-foot[data-act=toggleLog]");
  await page.waitForFunction((o) => {
    const el = document.querySelector(".activity");
    return !!(el && getComputedStyle(el).display !== "none") === o;
  }, open);
}

test("every page renders, asks for its own window size, and lays out cleanly at five widths, activity open and closed", async () => {
  const { page, errors } = app;
  const busy = busyState();
  fs.mkdirSync(SHOTS, { recursive: true });
  for (const id of PAGES) {
    await page.setViewportSize({ width: 1280, height: 800 });
    await nav(page, id);
    const size = windowSizeOf(id);
    const fits = (await sent(page)).filter((c) => c.cmd === "winFit");
    assert.equal(fits.at(-1).key, size, `${id} asks for ${size}`);
    const [w, h] = size.split("x").map(Number);
    await page.setViewportSize({ width: w, height: h });
    await page.mouse.move(w / 2, 20);
    await page.screenshot({ path: path.join(SHOTS, `${id}.png`) });
    await page.evaluate((st) => {
      window.__rgw.held = true;
      window.__rgw.deliver(st);
    }, busy);
    await page.screenshot({ path: path.join(SHOTS, `${id}-filled.png`) });
    await page.evaluate(() => (window.__rgw.held = false));
    for (const [vw, vh] of WIDTHS) {
      await page.setViewportSize({ width: vw, height: vh });
      for (const open of [false, true]) {
        await setActivity(page, open);
        const where = `${id} at ${vw}x${vh}, activity ${open ? "open" : "closed"}`;
        assert.deepEqual(await layoutProblems(page), [], where);
        assert.deepEqual(await layoutProblems(page, busy), [], `${where} with every list filled`);
        if (SHOT_WIDTHS.has(vw)) {
          await page.evaluate(() => (window.__rgw.held = true));
          await page.mouse.move(vw / 2, 20);
          await page.screenshot({ path: path.join(SHOTS, `${id}-${vw}${open ? "-activity" : ""}.png`) });
          await page.evaluate(() => (window.__rgw.held = false));
        }
      }
      // Back to the start of the next width: the narrow overlay closed, the wide panel open.
      if (vw < 1000) await setActivity(page, false);
    }
    await setActivity(page, true);
  }
  const cmds = (await sent(page)).map((c) => c.cmd);
  assert.ok(cmds.includes("edgeRefresh"), "opening Edge refreshes its tools");
  assert.ok(cmds.includes("audioRefresh"), "opening Audio reads the audio state");
  assert.deepEqual(errors, []);
  await page.setViewportSize({ width: 1280, height: 800 });
});

test("navigation folds by group and narrows to icons, and both stay after a reload", async () => {
  const { page } = app;
  await page.click('.nav-title[data-arg="Play"]');
  assert.equal(await page.isVisible('.nav-item[data-arg="games"]'), false);
  await page.click('.nav-item[data-arg="slim"], [data-act=slim]');
  await page.reload();
  await page.waitForSelector(".nav .nav-item");
  assert.equal(await page.getAttribute("#app", "data-slim"), "1");
  assert.equal(await page.isVisible('.nav-item[data-arg="games"]'), false);
  assert.equal(await page.isVisible(".nav-item[data-arg=clean] .nav-label"), false);
  await page.click('.nav-title[data-arg="Play"]');
  await page.click("[data-act=slim]");
  assert.equal(await page.isVisible('.nav-item[data-arg="games"] .nav-label'), true);
});

test("a command outside the confirmation set runs at once and logs its start", async () => {
  const { page } = app;
  await nav(page, "overview");
  await page.click('.tool [data-act=go][data-arg="trimRam"]');
  await waitForSent(page, (c) => c.cmd === "trimRam", "trimRam");
  assert.equal(await page.isVisible(".modal"), false);
  // The start line is the command's answer: it arrives after the message went out.
  await page.waitForFunction(() => document.querySelector("#activity-list").textContent.includes("Trim RAM started..."));
  assert.match(await page.textContent('.tool [data-cmd="trimRam"]'), /^Last ran \d+s ago$/);
});

test("a command of the confirmation set asks first, with its risk and the administrator note", async () => {
  const { page } = app;
  await nav(page, "clean");
  const before = (await sent(page)).length;
  await page.click('.tool [data-act=go][data-arg="deepClean"]');
  await page.waitForSelector(".modal");
  assert.equal(await page.textContent("#confirm-title"), "Deep Clean");
  assert.equal(await page.textContent(".modal .chip"), "Needs admin");
  assert.equal(await page.textContent(".modal-text"), "Clears extra caches, logs, and dumps. Needs Administrator. Not your documents or game saves. You are not running as Administrator, so this will fail until you restart the app as admin.");
  assert.equal(await page.evaluate(() => document.activeElement.id), "confirm-no", "the safe choice has the focus");
  await page.click("text=Not now");
  assert.equal(await page.isVisible(".modal"), false);
  assert.equal((await sent(page)).slice(before).some((c) => c.cmd === "deepClean"), false);

  await page.click('.tool [data-act=go][data-arg="recycle"]');
  assert.equal(await page.textContent(".modal .chip"), "Ask first");
  await page.keyboard.press("Escape");
  assert.equal(await page.isVisible(".modal"), false);

  await page.click('.tool [data-act=go][data-arg="deepClean"]');
  await page.click("text=I understand, run it");
  await waitForSent(page, (c) => c.cmd === "deepClean", "deepClean");
  await page.waitForFunction(() => document.querySelector("#activity-list").textContent.includes("Deep Clean started..."));
});

test("with the confirm option off, deepClean runs without the box", async () => {
  const { page } = app;
  await nav(page, "settings");
  await page.click('[data-act=stab][data-arg="general"]');
  await page.click('[data-act=opt][data-arg="confirm"]');
  await waitForSent(page, (c) => c.cmd === "setOpt" && c.key === "confirm" && c.user === "0", "setOpt confirm 0");
  assert.match(await page.textContent(".toasts"), /Saved\./);
  await nav(page, "clean");
  const before = (await sent(page)).filter((c) => c.cmd === "deepClean").length;
  await page.click('.tool [data-act=go][data-arg="deepClean"]');
  await page.waitForFunction((n) => window.__rgw.commands().filter((c) => c.cmd === "deepClean").length > n, before);
  assert.equal(await page.isVisible(".modal"), false);
  await nav(page, "settings");
  await page.click('[data-act=opt][data-arg="confirm"]');
  await waitForSent(page, (c) => c.cmd === "setOpt" && c.key === "confirm" && c.user === "1", "setOpt confirm 1");
});

test("the palette: Ctrl+K, at most 8 hits, arrows, Enter, Escape and a click", async () => {
  const { page } = app;
  await nav(page, "overview");
  await page.keyboard.press("Control+k");
  await page.waitForSelector("#pal-input");
  assert.equal(await page.getAttribute("#pal-input", "placeholder"), "Find a tool or page…");
  assert.equal(await page.evaluate(() => document.activeElement.id), "pal-input");
  assert.equal(await page.locator(".pal-hit").count(), 8);
  await page.keyboard.type("dns");
  assert.deepEqual(await page.locator(".pal-hit span:first-child").allTextContents(), ["Set Cloudflare DNS", "Set Google DNS", "Set Quad9 DNS", "Reset DNS to automatic", "Flush DNS", "Network"]);
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.textContent(".pal-hit.on span:first-child"), "Set Google DNS");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".modal");
  assert.equal(await page.textContent("#confirm-title"), "Set Google DNS");
  assert.equal(await page.isVisible("#pal-input"), false);
  await page.click("text=Not now");

  await page.keyboard.press("Control+k");
  await page.keyboard.type("zzz");
  assert.equal(await page.locator(".pal-hit").count(), 0);
  await page.keyboard.press("Escape");
  assert.equal(await page.isVisible("#pal-input"), false);

  await page.keyboard.press("Control+k");
  await page.keyboard.type("flush");
  await page.click(".pal-hit");
  await waitForSent(page, (c) => c.cmd === "flushDns", "flushDns");
  // Words find tools and pages; a page hit opens the page, and no id is shown.
  await page.keyboard.press("Control+k");
  await page.keyboard.type("startup");
  assert.deepEqual(await page.locator(".pal-hit span:first-child").allTextContents(), ["Boot story", "Boost", "Edge"]);
  assert.doesNotMatch(await page.textContent("#pal-list"), /bootStory|performance/);
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".page-performance");
  assert.equal(await page.isVisible("#pal-input"), false);
  // An inline command is answered with what it did, not a start line.
  await page.waitForFunction(() => /DNS/.test(document.querySelector("#activity-list .log-line:first-child")?.textContent || ""));
  assert.doesNotMatch(await page.textContent("#activity-list .log-line:first-child"), /started/);
});

test("developer keys and the context menu are kept from the browser; keyboard focus is visible", async () => {
  const { page } = app;
  const blocked = await page.evaluate(() => {
    const fire = (init) => {
      const e = new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    };
    const menu = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    return [fire({ key: "F12" }), fire({ key: "I", ctrlKey: true, shiftKey: true }), fire({ key: "u", ctrlKey: true }), fire({ key: "a", ctrlKey: true }), menu.defaultPrevented];
  });
  assert.deepEqual(blocked, [true, true, true, false, true]);
  await page.focus('.nav-item[data-arg="clean"]');
  await page.keyboard.press("Tab");
  const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  assert.notEqual(outline, "none");
});
