// The page's host for browser tests: the host build's browser bridge against a simulated PC,
// or, with RGW_PAGE_HOST=fake (page development without a native build), a static server plus
// a stand-in for window.chrome.webview.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { EXE, ROOT } from "./paths.mjs";
import { buildPage } from "./build.mjs";
import { probe, fakeWebview } from "./probe.mjs";
import { sampleState } from "./fixtures.mjs";

export const HOST_MODE = process.env.RGW_PAGE_HOST === "fake" ? "fake" : "real";

// A simulated PC folder: machine.json (with the given facts) and nothing else unless files are given.
export function makeMachine(facts = {}, files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "rgw-pc-"));
  fs.writeFileSync(path.join(dir, "machine.json"), JSON.stringify(facts, null, 2));
  for (const [rel, text] of Object.entries(files)) {
    const p = path.join(dir, rel);
    fs.mkdirSync(path.dirname(p), { recursive: true });
    fs.writeFileSync(p, text);
  }
  return dir;
}

function startReal(machineDir) {
  if (!fs.existsSync(EXE)) throw new Error(`${EXE} is missing: build the host preset first (cmake --build --preset host)`);
  return new Promise((resolve, reject) => {
    const child = spawn(EXE, ["--machine", machineDir, "--ui", "web", "--port", "0", "--no-open"], { stdio: ["pipe", "pipe", "pipe"] });
    let out = "";
    let err = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`host printed no URL line within 20 s; stdout: ${out} stderr: ${err}`));
    }, 20000);
    child.stdout.on("data", (d) => {
      out += d;
      const line = out.split("\n").find((l) => l.startsWith("URL "));
      if (line) {
        clearTimeout(timer);
        resolve({ url: line.slice(4).trim(), child });
      }
    });
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`host exited with ${code} before printing its URL; stderr: ${err}`));
    });
  });
}

function startFake() {
  const root = path.dirname(buildPage());
  const server = http.createServer((req, res) => {
    const u = new URL(req.url, "http://127.0.0.1");
    const rel = decodeURIComponent(u.pathname).replace(/^\/ui\//, "");
    const file = path.join(root, rel);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    const type = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".jpg": "image/jpeg" }[path.extname(file)] || "application/octet-stream";
    res.writeHead(200, { "content-type": type });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ url: `http://127.0.0.1:${server.address().port}/ui/app.html?rgw=fake`, server })));
}

// A copy of the demo PC as scripts/demo makes it (its sparse caches grown), with the given facts
// laid over its machine.json.
export function demoMachine(facts = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "rgw-demo-"));
  const demo = path.join(ROOT, "demo");
  fs.cpSync(demo, dir, { recursive: true, filter: (src) => src !== path.join(demo, "variants") });
  const own = JSON.parse(fs.readFileSync(path.join(dir, "machine.json"), "utf8"));
  fs.writeFileSync(path.join(dir, "machine.json"), JSON.stringify({ ...own, ...facts }, null, 2));
  for (const line of fs.readFileSync(path.join(demo, "sparse-files.txt"), "utf8").split("\n")) {
    const m = /^(\d+)([KMG]?)\s+(.+)$/.exec(line.trim());
    if (!m) continue;
    const file = path.join(dir, m[3]);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.closeSync(fs.openSync(file, "a"));
    fs.truncateSync(file, Number(m[1]) * { "": 1, K: 1024, M: 1024 ** 2, G: 1024 ** 3 }[m[2]]);
  }
  return dir;
}

// Starts a host; pages opened with host.open(context) get the probe (and the fake side in fake mode).
// With demo set, the simulated PC is the demo PC (machine then adds facts to it).
export async function startHost({ machine = {}, files = {}, state = sampleState(), demo = false } = {}) {
  if (HOST_MODE === "fake") {
    const { url, server } = await startFake();
    return {
      url,
      mode: "fake",
      async open(context) {
        const page = await context.newPage();
        await page.addInitScript(probe);
        await page.addInitScript(fakeWebview, state);
        return page;
      },
      async stop() {
        await new Promise((r) => server.close(r));
      },
    };
  }
  const machineDir = demo ? demoMachine(machine) : makeMachine(machine, files);
  const { url, child } = await startReal(machineDir);
  return {
    url,
    mode: "real",
    machineDir,
    // Sends the program a signal (SIGSTOP, SIGCONT, SIGKILL) to see how the page takes its absence.
    signal(sig) {
      if (child.exitCode === null) child.kill(sig);
    },
    // The simulated PC's journal entries of one kind, in order.
    journal(kind) {
      const file = path.join(machineDir, "journal.jsonl");
      if (!fs.existsSync(file)) return [];
      return fs
        .readFileSync(file, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((l) => JSON.parse(l))
        .filter((e) => e.kind === kind);
    },
    async open(context) {
      const page = await context.newPage();
      await page.addInitScript(probe);
      return page;
    },
    async stop() {
      if (child.exitCode === null) {
        child.kill("SIGCONT");
        child.kill("SIGTERM");
        await new Promise((r) => {
          const t = setTimeout(() => {
            child.kill("SIGKILL");
            r();
          }, 5000);
          child.on("exit", () => {
            clearTimeout(t);
            r();
          });
        });
      }
      fs.rmSync(machineDir, { recursive: true, force: true });
    },
  };
}
