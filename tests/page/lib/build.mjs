// Builds the page with the same CMake script the native build uses, into a folder laid out
// like the program's ui folder (app.html, covers, discord-protect), for tests that open it directly.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { ROOT, PAGE_SRC, ASSETS, BUILD } from "./paths.mjs";

export function buildPage(outDir = path.join(BUILD, "page-test/ui")) {
  const out = path.join(outDir, "app.html");
  execFileSync("cmake", [`-DRGW_PAGE_DIR=${PAGE_SRC}`, `-DRGW_PAGE_OUT=${out}`, "-P", path.join(ROOT, "cmake/page.cmake")], { stdio: "pipe" });
  for (const sub of ["covers", "discord-protect"]) {
    fs.mkdirSync(path.join(outDir, sub), { recursive: true });
    for (const f of fs.readdirSync(path.join(ASSETS, sub))) fs.copyFileSync(path.join(ASSETS, sub, f), path.join(outDir, sub, f));
  }
  return out;
}

// The inline script of a built page.
export function inlineScript(html) {
  const m = html.match(/<script>\n([\s\S]*)\n<\/script>/);
  return m ? m[1] : "";
}
