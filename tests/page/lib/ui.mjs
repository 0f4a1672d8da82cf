// Helpers for browser tests: opening the page in its host, reading what it sent, finding layout faults.
import { before, after } from "node:test";
import { openBrowser, watchErrors } from "./browser.mjs";
import { startHost } from "./host.mjs";

export async function openApp(host, { width = 1280, height = 800 } = {}) {
  const browser = await openBrowser({ width, height });
  const page = await host.open(browser.context);
  const errors = watchErrors(page);
  await page.goto(host.url);
  await page.waitForSelector(".nav .nav-item");
  await waitForMessage(page, "state");
  return { browser, page, errors };
}

// One host and one browser page for a whole test file; the returned object fills in before the tests.
export function useApp(hostOptions = {}) {
  const ctx = {};
  before(async () => {
    ctx.host = await startHost(hostOptions);
    Object.assign(ctx, await openApp(ctx.host));
  });
  after(async () => {
    await ctx.browser?.close();
    await ctx.host?.stop();
  });
  return ctx;
}

// Commands the page posted so far, parsed.
export function sent(page) {
  return page.evaluate(() => window.__rgw.commands());
}

export async function waitForSent(page, predicate, what = "command") {
  const fn = predicate.toString();
  await page.waitForFunction((src) => {
    const test = new Function(`return (${src})`)();
    return window.__rgw.commands().some(test);
  }, fn).catch(async (e) => {
    throw new Error(`page never sent the expected ${what}; sent: ${JSON.stringify(await sent(page))}\n${e.message}`);
  });
}

// How many messages of a type ("state", "ack", "update", ...) the page has received.
export function received(page, type) {
  return page.evaluate((t) => window.__rgw.received.filter((x) => x === t).length, type);
}

// Waits until the page has received `count` more messages of a type than `since` (default: now).
export async function waitForMessage(page, type, count = 1, since = null) {
  const have = since ?? (await received(page, type));
  await page.waitForFunction(([t, n]) => window.__rgw.received.filter((x) => x === t).length >= n, [type, have + count]);
}

// Polls fn (outside the page) until it returns something truthy, and returns that.
export async function until(what, fn, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A background task's notice reaches the activity panel with the next acknowledgement. An
// acknowledgement still in flight can answer this one, so callers that look for a given line
// use acksUntil.
export async function nextAck(page) {
  const acks = await received(page, "ack");
  await page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "noSuchCommand" })));
  await waitForMessage(page, "ack", 1, acks);
}

// Acknowledgements, one after another, until the page shows what `shown` looks for: a function
// run in the page, or a pattern the activity panel must match.
export async function acksUntil(page, shown, ms = 10000) {
  const end = Date.now() + ms;
  const check =
    shown instanceof RegExp
      ? async () => shown.test(await page.textContent("#activity-list"))
      : () => page.evaluate(shown);
  for (;;) {
    await nextAck(page);
    if (await check()) return;
    if (Date.now() > end) throw new Error(`the page never showed ${shown}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function nav(page, id) {
  await page.click(`.nav-item[data-arg="${id}"]`);
  await page.waitForSelector(`.nav-item.on[data-arg="${id}"]`);
}

export function deliver(page, data) {
  return page.evaluate((d) => window.__rgw.deliver(d), data);
}

// Text cut off without an ellipsis, controls drawn over each other, and sideways scrolling.
// With a state, the page first draws that snapshot (in the same step, so no host snapshot intervenes).
export function layoutProblems(page, state = null) {
  return page.evaluate((st) => {
    if (st) window.__rgw.deliver(st);
    const problems = [];
    const main = document.getElementById("main");
    if (main && main.scrollWidth > main.clientWidth + 1) problems.push(`main area scrolls sideways (${main.scrollWidth} > ${main.clientWidth})`);
    const doc = document.scrollingElement;
    if (doc && doc.scrollWidth > innerWidth + 1) problems.push(`the page scrolls sideways (${doc.scrollWidth} > ${innerWidth})`);
    const visible = (el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
    };
    const describe = (el) => `${el.tagName.toLowerCase()}${el.className && typeof el.className === "string" ? "." + el.className.trim().split(/\s+/).join(".") : ""} "${(el.textContent || "").trim().slice(0, 40)}"`;
    // Text must stay inside every ancestor that clips (sideways always; up and down unless the ancestor scrolls).
    for (const el of document.querySelectorAll("#app *")) {
      if (!visible(el)) continue;
      if (![...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())) continue;
      if (getComputedStyle(el).textOverflow === "ellipsis") continue;
      const range = document.createRange();
      range.selectNodeContents(el);
      const t = range.getBoundingClientRect();
      for (let a = el; a && a.id !== "app"; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (cs.overflowX === "visible" && cs.overflowY === "visible") continue;
        const r = a.getBoundingClientRect();
        const scrolls = ["auto", "scroll"].includes(cs.overflowY);
        if (t.right > r.right + 1 || t.left < r.left - 1) {
          // Inline text in a line that ends in an ellipsis is shortened, not cut.
          if (cs.textOverflow === "ellipsis" && getComputedStyle(el).display === "inline") break;
          problems.push(`text cut at the side: ${describe(el)}`);
          break;
        }
        if (!scrolls && (t.bottom > r.bottom + 1 || t.top < r.top - 1)) {
          problems.push(`text cut at the bottom: ${describe(el)}`);
          break;
        }
      }
    }
    const controls = [...document.querySelectorAll("#app button, #app input:not([type=hidden]), #app select, #app .chip, #app .tag")].filter(visible);
    // What shows of a control: its box cut by every ancestor that clips (a scrolled list hides the rest).
    const shown = (el) => {
      const r = el.getBoundingClientRect();
      let { left, top, right, bottom } = r;
      for (let a = el.parentElement; a && a.id !== "app"; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (cs.overflowX === "visible" && cs.overflowY === "visible") continue;
        const c = a.getBoundingClientRect();
        left = Math.max(left, c.left), top = Math.max(top, c.top), right = Math.min(right, c.right), bottom = Math.min(bottom, c.bottom);
      }
      return { left, top, right, bottom };
    };
    const rects = controls.map(shown);
    for (let i = 0; i < controls.length; i++) {
      for (let j = i + 1; j < controls.length; j++) {
        if (controls[i].contains(controls[j]) || controls[j].contains(controls[i])) continue;
        const a = rects[i];
        const b = rects[j];
        const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 1 && h > 1) problems.push(`overlap: ${describe(controls[i])} and ${describe(controls[j])}`);
      }
    }
    return problems;
  }, state);
}
