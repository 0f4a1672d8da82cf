// The bridge against another web server on this machine: the same browser visits both, the
// other one (another port of 127.0.0.1, so the same site) must get neither the run's token nor
// a way to drive the program, frame its page or take its event stream.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { openBrowser, watchErrors } from "../lib/browser.mjs";
import { startHost, makeMachine, HOST_MODE } from "../lib/host.mjs";
import { EXE } from "../lib/paths.mjs";
import { waitForMessage, until } from "../lib/ui.mjs";

const skip = HOST_MODE === "fake" ? "needs the real host" : false;

// The other loopback site: it serves whatever page a test gives it and notes every request.
function startOtherSite() {
  const seen = [];
  const pages = new Map();
  const server = http.createServer((req, res) => {
    seen.push({ method: req.method, url: req.url, headers: req.headers });
    const body = pages.get(new URL(req.url, "http://x").pathname);
    if (body === undefined) {
      res.writeHead(204);
      return res.end();
    }
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(body);
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        seen,
        page: (p, html) => pages.set(p, html),
        stop: () => new Promise((r) => server.close(r)),
      }),
    ),
  );
}

const ctx = {};
before(async () => {
  if (skip) return;
  ctx.host = await startHost();
  ctx.token = new URL(ctx.host.url).searchParams.get("rgw");
  ctx.bridge = new URL(ctx.host.url).origin;
  ctx.other = await startOtherSite();
  ctx.browser = await openBrowser();
  ctx.page = await ctx.host.open(ctx.browser.context);
  ctx.errors = watchErrors(ctx.page);
  ctx.response = await ctx.page.goto(ctx.host.url);
  await ctx.page.waitForSelector(".nav .nav-item");
  await waitForMessage(ctx.page, "state");
  // Every time the page's stream goes down.
  await ctx.page.evaluate(() => {
    window.__drops = 0;
    window.chrome.webview.addEventListener("message", (e) => {
      if (e.data && e.data.type === "rgwLink" && !e.data.up) window.__drops++;
    });
  });
});

after(async () => {
  await ctx.browser?.close();
  await ctx.other?.stop();
  await ctx.host?.stop();
});

// Every header value the other site received, joined, to look for the token in.
const otherHeard = () => ctx.other.seen.map((r) => `${r.url} ${JSON.stringify(r.headers)}`).join("\n");

async function visitOther(html) {
  ctx.other.page("/visit.html", html);
  const tab = await ctx.browser.context.newPage();
  await tab.goto(`${ctx.other.origin}/visit.html`);
  return tab;
}

test("the bridge sets no cookie, and the other site hears no token from the browser or the page", { skip }, async () => {
  assert.deepEqual(await ctx.browser.context.cookies(), []);
  assert.equal(ctx.response.headers()["set-cookie"], undefined);
  const tab = await visitOther("<p>other site</p>");
  await tab.evaluate((u) => fetch(u, { credentials: "include" }), `${ctx.other.origin}/api`);
  await tab.close();
  // The page itself reaching out (a game's cover from the web, say) says nothing of its address.
  await ctx.page.evaluate((u) => new Promise((r) => {
    const img = new Image();
    img.onload = img.onerror = r;
    img.src = u;
  }), `${ctx.other.origin}/cover.jpg`);
  const fromPage = ctx.other.seen.find((r) => r.url === "/cover.jpg");
  assert.ok(fromPage, "the page's image request reached the other site");
  assert.equal(fromPage.headers.referer, undefined);
  assert.ok(!otherHeard().includes(ctx.token), otherHeard());
  assert.ok(!otherHeard().includes("rgw="), otherHeard());
});

test("the page is sent with frame and referrer rules, and reloads with its address", { skip }, async () => {
  const h = ctx.response.headers();
  assert.equal(h["content-security-policy"], "frame-ancestors 'none'");
  assert.equal(h["x-frame-options"], "DENY");
  assert.equal(h["referrer-policy"], "no-referrer");
  const states = await ctx.page.evaluate(() => window.__rgw.received.filter((x) => x === "state").length);
  await ctx.page.reload();
  await ctx.page.waitForSelector(".nav .nav-item");
  await waitForMessage(ctx.page, "state");
  assert.ok(states > 0);
  assert.equal(ctx.page.url(), ctx.host.url);
  await ctx.page.evaluate(() => {
    window.__drops = 0;
    window.chrome.webview.addEventListener("message", (e) => {
      if (e.data && e.data.type === "rgwLink" && !e.data.up) window.__drops++;
    });
  });
});

test("a frame of the app on the other site stays empty, even with the token in its address", { skip }, async () => {
  const tab = await visitOther(
    `<iframe id=plain src="${ctx.bridge}/ui/app.html"></iframe><iframe id=keyed src="${ctx.host.url}"></iframe>`,
  );
  await tab.waitForLoadState("load");
  await tab.waitForTimeout(1000);
  for (const frame of tab.frames().slice(1)) {
    const live = await frame.evaluate(() => !!document.querySelector(".nav") || !!(window.chrome && window.chrome.webview)).catch(() => false);
    assert.equal(live, false, `frame ${frame.url()} shows the app`);
  }
  await tab.close();
});

test("the other site's stream requests and posts are refused and the page keeps its stream", { skip }, async () => {
  const dns = () => ctx.host.journal("command").filter((e) => /flushdns/i.test(e.line)).length;
  const before = dns();
  const tab = await visitOther(`<img src="${ctx.bridge}/events"><img src="${ctx.bridge}/events"><img src="${ctx.bridge}/events">`);
  const answers = await tab.evaluate(async (bridge) => {
    const out = [];
    const tries = [
      () => fetch(`${bridge}/events`, { credentials: "include" }),
      () => fetch(`${bridge}/msg`, { method: "POST", mode: "no-cors", credentials: "include", body: '{"cmd":"flushDns"}', headers: { "Content-Type": "text/plain" } }),
    ];
    for (const t of tries) {
      try {
        const r = await t();
        out.push(r.type === "opaque" ? "opaque" : r.status);
      } catch (e) {
        out.push("blocked");
      }
    }
    // A form posts as a top-level navigation.
    const f = document.createElement("form");
    f.method = "POST";
    f.enctype = "text/plain";
    f.action = `${bridge}/msg`;
    const i = document.createElement("input");
    i.name = '{"cmd":"flushDns","x":"';
    i.value = '"}';
    f.append(i);
    document.body.append(f);
    return out;
  }, ctx.bridge);
  assert.notEqual(answers[0], 200, `a cross-site fetch of the stream was answered: ${answers}`);
  const [nav] = await Promise.all([tab.waitForNavigation(), tab.evaluate(() => document.forms[0].submit())]);
  assert.equal(nav.status(), 403);
  // Three streams would have taken over both of the bridge's places; give the page time to notice.
  await tab.waitForTimeout(3000);
  await tab.close();
  const states = await ctx.page.evaluate(() => window.__rgw.received.filter((x) => x === "state").length);
  await waitForMessage(ctx.page, "state", 1, states);
  assert.equal(await ctx.page.evaluate(() => window.__drops), 0, "the page's stream was dropped");
  assert.equal(dns(), before, "the other site flushed the DNS cache");
});

test("a plain client holding the token gets in only with it in a header or the address, never a cookie", { skip }, async () => {
  const post = (headers, q = "") => fetch(`${ctx.bridge}/msg${q}`, { method: "POST", headers: { "Content-Type": "text/plain", ...headers }, body: '{"cmd":"hostCaps"}' });
  assert.equal((await post({ Cookie: `rgw=${ctx.token}` })).status, 403);
  assert.equal((await post({ "X-Rgw-Token": ctx.token })).status, 204);
  assert.equal((await post({ "X-Rgw-Token": ctx.token, "Sec-Fetch-Site": "same-site" })).status, 403);
  assert.equal((await post({}, `?rgw=${ctx.token}`)).status, 204);
});

test("the page never navigates away: an outside link opens through the program", { skip }, async () => {
  const url = ctx.page.url();
  await ctx.page.evaluate(() => window.chrome.webview.postMessage(JSON.stringify({ cmd: "joinDiscord" })));
  await until("the invite opened", () => ctx.host.journal("open").find((e) => /discord/i.test(e.target)));
  assert.equal(ctx.page.url(), url);
  assert.deepEqual(ctx.browser.outside, []);
  assert.deepEqual(ctx.errors, []);
});

// A stand-in browser on PATH notes how the program starts it.
test("the app window opens with its own browser profile in the data folder", { skip }, async () => {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), "rgw-bin-"));
  const args = path.join(bin, "args");
  fs.writeFileSync(path.join(bin, "chromium"), `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a"; done >"${args}"\n`, { mode: 0o755 });
  const machine = makeMachine();
  const child = spawn(EXE, ["--machine", machine, "--ui", "web", "--port", "0"], {
    env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
    stdio: ["ignore", "pipe", "ignore"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  try {
    const lines = await until("the browser started", () => fs.existsSync(args) && fs.readFileSync(args, "utf8").split("\n").filter(Boolean), 15000);
    const url = out.split("\n").find((l) => l.startsWith("URL ")).slice(4).trim();
    assert.ok(lines.includes(`--app=${url}`), lines.join(" "));
    const profile = lines.find((l) => l.startsWith("--user-data-dir="));
    assert.ok(profile, lines.join(" "));
    const entry = fs.readFileSync(path.join(machine, "journal.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l)).find((e) => e.kind === "appWindow");
    assert.match(entry.profile, /\\AppData\\Local\\Rigwarden\\browser$/);
    const dir = profile.slice("--user-data-dir=".length);
    assert.equal(dir, path.join(machine, "drives", "C", ...entry.profile.slice(3).split("\\")));
  } finally {
    child.kill("SIGTERM");
    await new Promise((r) => (child.exitCode !== null ? r() : child.on("exit", r)));
    fs.rmSync(bin, { recursive: true, force: true });
    fs.rmSync(machine, { recursive: true, force: true });
  }
});
