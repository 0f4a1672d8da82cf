// Debian's Chromium driven by playwright-core, with a fresh profile and no way out to the internet.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

export const CHROMIUM = process.env.RGW_CHROMIUM || "/usr/bin/chromium";
export const FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

const LOCAL = /^(file:|data:|blob:|about:|http:\/\/127\.0\.0\.1[:/]|http:\/\/localhost[:/])/;
const STEAM_IMAGES = /^https:\/\/shared\.cloudflare\.steamstatic\.com\//;
const PIXEL = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");

// A browser with its own profile. Requests to anything but this machine are refused and recorded.
// With viewport null, windows keep the sizes their pages give them; args are extra Chromium flags.
export async function openBrowser({ width = 1280, height = 800, viewport = { width, height }, args = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "rgw-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...FLAGS.filter((f) => f !== "--headless"), ...args],
    viewport,
  });
  const outside = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (LOCAL.test(url)) return route.continue();
    // Game covers come from Steam's image host by design: a stand-in picture answers them,
    // so the check below still catches any other address the page reaches for.
    if (STEAM_IMAGES.test(url)) return route.fulfill({ status: 200, contentType: "image/png", body: PIXEL });
    outside.push(url);
    return route.abort("internetdisconnected");
  });
  return {
    context,
    outside,
    async close() {
      await context.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Console errors and uncaught exceptions of a page.
export function watchErrors(page) {
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(String(e)));
  return errors;
}
