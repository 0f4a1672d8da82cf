// The Discord Protection tab on a PC that offers no folder change notification:
// the guard cannot watch Discord's folder, and the tab says so instead of showing it on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useApp, nav } from "../lib/ui.mjs";
import { HOST_MODE } from "../lib/host.mjs";

const skip = HOST_MODE === "fake" ? "needs the real host" : false;
const core = "drives/C/Users/Gamer/AppData/Local/Discord/app-1.0.9170/modules/discord_desktop_core-1/discord_desktop_core";
const app = skip
  ? {}
  : useApp({
      machine: { folderWatch: false },
      files: { [`${core}/index.js`]: "module.exports = require('./core.asar');\n", [`${core}/core.asar`]: "asar" },
    });

test("a guard that cannot watch shows as not running, with the reason", { skip }, async () => {
  const { page, errors } = app;
  await nav(page, "dp");
  await page.waitForSelector("#dp-host .dp-trouble");
  const text = await page.locator("#dp-host").textContent();
  assert.match(text, /Discord Guard\s*Not running/);
  assert.match(text, /Not running: this PC offers no folder change notification\. RGW tries again every few minutes\./);
  // The switch stays on: the user's choice holds while the guard waits to try again.
  assert.equal(await page.getAttribute('#dp-host [data-dpa="set"][data-arg="guard"]', "aria-checked"), "true");
  assert.deepEqual(errors, []);
});
