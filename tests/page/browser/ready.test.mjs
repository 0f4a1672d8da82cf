// The page against the real host from its first moment: the figures of the first render, and
// messages carrying outside text with control characters.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, watchErrors } from "../lib/browser.mjs";
import { startHost, HOST_MODE } from "../lib/host.mjs";
import { waitForMessage, acksUntil } from "../lib/ui.mjs";

const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const ip = "203.0.113.9\tvia \u001b[1mproxy\nHost";
const machine = { computerName: "FIRST-RENDER-PC", memory: { totalBytes: 17179869184, loadPercent: 37 } };
const files = { "http/api.ipify.org.json": JSON.stringify([{ path: "/", body: ip }]) };

// Right after the page says it is ready, note what it shows and what it received so far; once
// the host's event stream is open, send one more command: its acknowledgement marks where the
// answer to uiReady had to be.
function afterUiReady() {
  const Source = window.EventSource;
  const opened = new Promise((resolve) => {
    window.EventSource = function (...args) {
      const es = new Source(...args);
      if (es.readyState === 1) resolve();
      es.addEventListener("open", () => resolve());
      return es;
    };
  });
  const sent = window.__rgw.sent;
  const push = sent.push.bind(sent);
  sent.push = (text) => {
    const n = push(text);
    if (JSON.parse(text).cmd === "uiReady" && !window.__rgwReady) {
      window.__rgwReady = {
        received: window.__rgw.received.length,
        ram: document.querySelector("[data-live=ramStat]")?.textContent,
      };
      opened.then(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "noSuchCommand" })));
    }
    return n;
  };
}

const ctx = {};
after(async () => {
  await ctx.browser?.close();
  await ctx.host?.stop();
});

test("the first render shows a dash, and uiReady is answered by the snapshot before anything else", { skip }, async () => {
  ctx.host = await startHost({ machine, files });
  ctx.browser = await openBrowser();
  const page = await ctx.host.open(ctx.browser.context);
  ctx.page = page;
  ctx.errors = watchErrors(page);
  await page.addInitScript(afterUiReady);
  // The first load may meet the host's first timed snapshot; the reload follows a timed one at
  // once, so the next is over a second away.
  for (const load of ["load", "reload"]) {
    if (load === "load") await page.goto(ctx.host.url);
    else {
      await waitForMessage(page, "state");
      await page.reload();
    }
    await page.waitForFunction(() => window.__rgwReady && window.__rgw.received.slice(window.__rgwReady.received).includes("ack"));
    const ready = await page.evaluate(() => window.__rgwReady);
    assert.equal(ready.ram, "—", `${load}: no snapshot yet, so a dash, not 0%`);
    // The link state comes from the bridge's shim, hostCaps answers its own question, the
    // window fit (rgwHost) answers the first render's winFit and the Discord guard's status is
    // pushed to the protection tab when it starts: none answers uiReady.
    const others = ["rgwLink", "hostCaps", "rgwHost", "dp"];
    const answers = (await page.evaluate((from) => window.__rgw.received.slice(from), ready.received)).filter((t) => !others.includes(t));
    assert.equal(answers[0], "state", `${load}: the answers after uiReady: ${answers.join(", ")}`);
    assert.equal(await page.textContent("[data-live=ramStat]"), "37%");
    assert.equal(await page.textContent("[data-live=host]"), "FIRST-RENDER-PC");
    assert.match(await page.textContent(".chip-ver"), /^v\d/);
  }
});

test("a public IP answer holding a tab, an escape and a line feed reaches the activity panel", { skip }, async () => {
  const { page, errors } = ctx;
  const states = await page.evaluate(() => window.__rgw.received.filter((x) => x === "state").length);
  await page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "publicIp" })));
  await waitForMessage(page, "state", 1, states);
  await acksUntil(page, () => [...document.querySelectorAll("#activity-list *")].some((el) => el.textContent.includes("Public IP 203.0.113.9\tvia")));
  assert.deepEqual(errors, []);
});
