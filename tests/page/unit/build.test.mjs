// The single-file page build: module order, what the output may contain, and the build's own checks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import { ROOT, PAGE_SRC } from "../lib/paths.mjs";
import { buildPage, inlineScript } from "../lib/build.mjs";

function manifest() {
  return fs.readFileSync(path.join(PAGE_SRC, "page.manifest"), "utf8").split("\n").map((l) => l.trim()).filter((l) => l && !l.startsWith("#"));
}

test("every script module comes after the modules it imports, and imports are single plain lines", () => {
  const order = manifest().filter((f) => f.endsWith(".mjs"));
  const seen = new Set();
  for (const rel of order) {
    const text = fs.readFileSync(path.join(PAGE_SRC, rel), "utf8");
    for (const line of text.split("\n").filter((l) => l.startsWith("import "))) {
      const m = line.match(/^import \{[^}]*\} from "(\.\.?\/[^"]+)";$/);
      assert.ok(m, `${rel}: unsupported import line: ${line}`);
      assert.ok(!/\sas\s/.test(line), `${rel}: renaming imports do not survive inlining: ${line}`);
      const dep = path.posix.normalize(path.posix.join(path.posix.dirname(rel), m[1]));
      assert.ok(seen.has(dep), `${rel} imports ${dep}, which is not listed before it`);
    }
    seen.add(rel);
  }
  assert.equal(order.at(-1), "js/main.mjs");
});

test("the built page is one file whose script compiles and which names no outside address but the speed test and invite", () => {
  const out = buildPage(fs.mkdtempSync(path.join(os.tmpdir(), "rgw-page-")));
  const html = fs.readFileSync(out, "utf8");
  const script = inlineScript(html);
  assert.ok(script.length > 1000);
  new vm.Script(script, { filename: "app.html" });
  assert.doesNotMatch(html, /<link[^>]+href="http|<script[^>]+src=|@import|url\(["']?http/i);
  const addresses = new Set(html.match(/https?:\/\/[a-z0-9.-]+/gi));
  assert.deepEqual([...addresses].sort(), ["https://discord.gg", "https://speed.cloudflare.com"]);
});

test("the build refuses a module missing from the manifest and an unsupported export", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "rgw-page-src-"));
  fs.cpSync(PAGE_SRC, dir, { recursive: true });
  const run = () => execFileSync("cmake", [`-DRGW_PAGE_DIR=${dir}`, `-DRGW_PAGE_OUT=${path.join(dir, "out/app.html")}`, "-P", path.join(ROOT, "cmake/page.cmake")], { stdio: "pipe" });
  run();
  fs.writeFileSync(path.join(dir, "js/extra.mjs"), "export const x = 1;\n");
  assert.throws(run, /extra\.mjs is not listed/);
  fs.rmSync(path.join(dir, "js/extra.mjs"));
  fs.appendFileSync(path.join(dir, "js/util.mjs"), "export default 1;\n");
  assert.throws(run, /unsupported export form/);
});
