// The page's window at 150 % display scaling: a browser window the page sizes itself, as the
// bridge's app window is. The simulated PC's screen is in device pixels, as Windows gives it to
// a program aware of each monitor's scaling; the page works in CSS pixels.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, watchErrors } from "../lib/browser.mjs";
import { startHost, HOST_MODE } from "../lib/host.mjs";
import { probe } from "../lib/probe.mjs";
import { nav } from "../lib/ui.mjs";
import { windowSizeOf } from "../../../src/assets/page/js/commands.mjs";

const skip = HOST_MODE === "fake" ? "needs the real host" : false;
// 2560x1440 at 150 % with a 48-pixel taskbar: 1707x928 CSS pixels available.
const SCREEN = "--screen-info={2560x1440 devicePixelRatio=1.5 workAreaBottom=48}";

const ctx = {};
after(async () => {
  await ctx.browser?.close();
  await ctx.host?.stop();
});

// The window's place and size once it has kept still for a moment.
async function settled(win) {
  let last = "";
  for (let i = 0; i < 50; i++) {
    const now = await win.evaluate(() =>
      JSON.stringify({ x: screenX, y: screenY, w: outerWidth, h: outerHeight, iw: innerWidth, ih: innerHeight }),
    );
    if (now === last) return JSON.parse(now);
    last = now;
    await win.waitForTimeout(100);
  }
  return JSON.parse(last);
}

test("at 150 % scaling each page's window fits the available screen, centred, at the size it asks for", { skip }, async () => {
  ctx.host = await startHost({ machine: { screen: { width: 2560, height: 1440 } } });
  ctx.browser = await openBrowser({ viewport: null, args: [SCREEN] });
  await ctx.browser.context.addInitScript(probe);
  // The window is opened by a page of the bridge's own (its icon), as the bridge serves no other site's requests.
  const opener = await ctx.browser.context.newPage();
  const url = new URL(ctx.host.url);
  await opener.goto(`${url.origin}/favicon.svg${url.search}`);
  const [win] = await Promise.all([
    opener.waitForEvent("popup"),
    opener.evaluate((u) => window.open(u, "rgw", "popup,width=460,height=640"), ctx.host.url),
  ]);
  const errors = watchErrors(win);
  await win.waitForSelector(".nav .nav-item");
  const screen = await win.evaluate(() => ({ dpr: devicePixelRatio, aw: screen.availWidth, ah: screen.availHeight, al: screen.availLeft, at: screen.availTop }));
  assert.deepEqual(screen, { dpr: 1.5, aw: 1707, ah: 928, al: 0, at: 0 });

  for (const id of ["overview", "audio"]) {
    if (id !== "overview") await nav(win, id);
    const [w, h] = windowSizeOf(id).split("x").map(Number);
    // The client area asked for, kept 48 pixels under the available height; at 150 % the
    // browser rounds the window's bounds through device pixels, a few CSS pixels either way.
    const want = { iw: Math.min(w, screen.aw - 24), ih: Math.min(h, screen.ah - 48) };
    const near = (a, b) => Math.abs(a - b) <= 4;
    await win
      .waitForFunction((s) => Math.abs(innerWidth - s.iw) <= 4 && Math.abs(innerHeight - s.ih) <= 4, want)
      .catch(() => {});
    const got = await settled(win);
    const where = `${id}: ${JSON.stringify(got)}, asked for ${JSON.stringify(want)}`;
    assert.ok(near(got.iw, want.iw) && near(got.ih, want.ih), `${where}: the size asked for`);
    assert.ok(got.x >= screen.al && got.x + got.w <= screen.al + screen.aw, `${where} fits across`);
    assert.ok(got.y >= screen.at && got.y + got.h <= screen.at + screen.ah, `${where} fits down`);
    assert.ok(Math.abs(got.x - (screen.al + (screen.aw - got.w) / 2)) <= 2, `${where} is centred across`);
    assert.ok(Math.abs(got.y - (screen.at + (screen.ah - got.h) / 2)) <= 2, `${where} is centred down`);
  }
  assert.deepEqual(errors, []);
});
