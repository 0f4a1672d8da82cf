// Discord against the real host: the Settings page's rich presence switch talks to a
// stand-in Discord client serving the simulated PC's pipe, and the Help page's server
// card, account link (the test plays the browser's redirect) and unlink.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { useApp, nav, waitForSent, acksUntil, until } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const widget = {
  id: "1187414203261685800",
  name: "Quillhaven",
  instant_invite: "https://discord.com/invite/quillhaven",
  presence_count: 57,
  members: [
    { username: "NellyFPS", status: "online" },
    { username: "x", status: "online" },
    { username: "Korrin", status: "idle" },
  ],
};
const invite = { guild: { id: "1187414203261685800", name: "Quillhaven", icon: "a_1c3f", description: "Tunes and match prep." }, approximate_member_count: 4821 };
const api = [
  { match: "/api/guilds/[0-9]+/widget\\.json", body: JSON.stringify(widget) },
  { path: "/api/v10/invites/quillhaven?with_counts=true", body: JSON.stringify(invite) },
  { path: "/api/oauth2/token", method: "POST", body: '{"access_token":"PageAccess"}' },
  { path: "/api/v10/users/@me", body: '{"id":"80351110224678912","username":"nelly","global_name":"Nelly","avatar":null}' },
  { match: "/api/v10/guilds/[0-9]+/roles", method: "GET", body: '[{"id":"77","name":"RGW User"}]' },
  { match: "/api/v10/guilds/.*", method: "PUT", status: 204 },
];
const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const app = skip
  ? {}
  : useApp({
      machine: { loopbackPorts: { 17891: 0 } },
      files: {
        "http/discord.com.json": JSON.stringify(api),
        "drives/C/Program Files/Rigwarden/discord.json": '{"botToken": "PageBotToken"}',
      },
    });

// A stand-in Discord client on pipes/discord-ipc-0: counts connections and frames.
const discord = { connections: 0, open: 0, frames: [] };
let server;
after(() => server?.close());
function serveDiscord(machineDir) {
  fs.mkdirSync(path.join(machineDir, "pipes"), { recursive: true });
  server = net.createServer((sock) => {
    discord.connections++;
    discord.open++;
    let buf = Buffer.alloc(0);
    sock.on("data", (d) => {
      buf = Buffer.concat([buf, d]);
      while (buf.length >= 8 && buf.length >= 8 + buf.readUInt32LE(4)) {
        const len = buf.readUInt32LE(4);
        discord.frames.push({ op: buf.readUInt32LE(0), payload: buf.subarray(8, 8 + len).toString() });
        buf = buf.subarray(8 + len);
      }
    });
    sock.on("close", () => discord.open--);
    sock.on("error", () => {});
  });
  return new Promise((r) => server.listen(path.join(machineDir, "pipes", "discord-ipc-0"), r));
}

test("the rich presence switch connects to Discord and switching it off closes the pipe", { skip }, async () => {
  const { page } = app;
  await serveDiscord(app.host.machineDir);
  await nav(page, "settings");
  await page.click('[data-act=stab][data-arg="general"]');
  const sw = page.locator('.switch[data-act=opt][data-arg="rpc"]');
  if ((await sw.getAttribute("aria-checked")) === "true") {
    await sw.click();
    await waitForSent(page, (c) => c.cmd === "setOpt" && c.key === "rpc" && c.user === "0", "rpc off");
  }
  await sw.click();
  await waitForSent(page, (c) => c.cmd === "setOpt" && c.key === "rpc" && c.user === "1", "rpc on");
  await until("the activity", () => discord.frames.some((f) => f.op === 1 && /"SET_ACTIVITY"/.test(f.payload)));
  assert.equal(discord.frames[0].op, 0);
  assert.match(discord.frames[0].payload, /^\{"v":1,"client_id":"\d+"\}$/);
  assert.equal(discord.open, 1);
  await page.locator('.switch[data-act=opt][data-arg="rpc"]').click();
  await waitForSent(page, (c) => c.cmd === "setOpt" && c.key === "rpc" && c.user === "0", "rpc off");
  await until("the pipe closed", () => discord.open === 0);
});

test("Help shows the server card, links through the browser's redirect and unlinks", { skip }, async () => {
  const { page } = app;
  await nav(page, "help");
  await page.waitForSelector(".card.discord >> text=57 online · 4821 members");
  const card = await page.textContent(".card.discord");
  assert.match(card, /NellyFPS/);
  assert.match(card, /Korrin/);
  assert.match(card, /Tunes and match prep\./);
  assert.doesNotMatch(await page.textContent("main"), /put it into discord\.json/);

  await page.click('[data-act=go][data-arg="linkDiscord"]');
  await waitForSent(page, (c) => c.cmd === "linkDiscord", "linkDiscord");
  const { port, state } = await until("the authorization address", () => {
    const open = app.host.journal("listen").find((e) => e.event === "open");
    const url = app.host.journal("open").map((e) => e.target).find((t) => /oauth2\/authorize/.test(t));
    return open && url && { port: open.boundPort, state: new URL(url).searchParams.get("state") };
  });
  const refused = await fetch(`http://127.0.0.1:${port}/callback?code=Forged&state=0123`);
  assert.equal(refused.status, 400);
  const res = await fetch(`http://127.0.0.1:${port}/callback?code=PageCode&state=${state}`);
  assert.equal(res.status, 200);
  assert.match(await res.text(), /Discord linked/);
  await acksUntil(page, /Linked Discord: Nelly — RGW User role applied\./);
  await page.waitForSelector(".card >> text=RGW User role");
  assert.match(await page.textContent("main"), /Nelly/);

  await page.click('[data-act=go][data-arg="unlinkDiscord"]');
  await acksUntil(page, /Discord unlinked on this PC\. The server role stays until a mod removes it\./);
  await page.waitForSelector('[data-act=go][data-arg="linkDiscord"]');
  const journal = fs.readFileSync(path.join(app.host.machineDir, "journal.jsonl"), "utf8");
  for (const secret of ["PageBotToken", "PageAccess", "PageCode"]) assert.equal(journal.includes(secret), false, secret);
});

test("a link waiting for the browser says so, leaves the task buttons free and cancels at once", { skip }, async () => {
  const { page } = app;
  await nav(page, "help");
  const opens = () => app.host.journal("listen").filter((e) => e.event === "open").length;
  for (let attempt = 1; attempt <= 2; attempt++) {
    const before = opens();
    await page.click('[data-act=go][data-arg="linkDiscord"]');
    await page.waitForSelector(".card.link-waiting >> text=Finish in your browser");
    await until("the listener", () => opens() > before);
    assert.doesNotMatch(await page.textContent("body"), /Waiting for Link Discord/);
    await page.click('.card.link-waiting [data-act=go][data-arg="cancelLinkDiscord"]');
    await waitForSent(page, (c) => c.cmd === "cancelLinkDiscord", "cancelLinkDiscord");
    await acksUntil(page, /Discord link timed out or was cancelled\./);
    await page.waitForSelector('[data-act=go][data-arg="linkDiscord"]');
    // The port is free again: the next attempt (or another program) can take it.
    await until("the listener's close", () => app.host.journal("listen").filter((e) => e.event === "close").length >= opens());
  }
});
