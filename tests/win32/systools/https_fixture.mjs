// A loopback HTTPS server for the Wine tests of the HTTPS client, with its own test CA.
//   node https_fixture.mjs start DIR   makes DIR/ca.der (the CA to install) and the server's
//                                       certificate for "localhost", starts the server in the
//                                       background and writes DIR/port once it listens
//   node https_fixture.mjs stop DIR    ends it
// Paths it answers: /plain, /chunked (several chunks, a pause between), /missing (404 with
// HTML), /echo (the request as JSON) and /trickle (a byte every 100 ms, never done). The
// server ends on its own after ten minutes.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [, , verb, dirArg] = process.argv;
if (!verb || !dirArg) {
  console.error("usage: https_fixture.mjs start|stop|serve DIR");
  process.exit(2);
}
const dir = path.resolve(dirArg);
const file = (name) => path.join(dir, name);

function openssl(...args) {
  execFileSync("openssl", args, { stdio: ["ignore", "ignore", "pipe"] });
}

function makeCertificates() {
  fs.mkdirSync(dir, { recursive: true });
  openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "3650",
    "-subj", "/CN=Rigwarden Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  openssl("x509", "-in", file("ca.pem"), "-outform", "DER", "-out", file("ca.der"));
  openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", file("server.key"), "-out", file("server.csr"), "-subj", "/CN=localhost");
  fs.writeFileSync(file("server.ext"), "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nkeyUsage=critical,digitalSignature,keyEncipherment\n");
  openssl("x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"), "-CAcreateserial",
    "-out", file("server.pem"), "-days", "3650", "-extfile", file("server.ext"));
}

function handle(req, res) {
  let body = "";
  req.on("data", (d) => (body += d));
  req.on("end", () => {
    const url = new URL(req.url, "https://localhost");
    if (url.pathname === "/plain") {
      res.writeHead(200, { "content-type": "text/plain" });
      res.end("hello from the loopback\n");
    } else if (url.pathname === "/chunked") {
      // No length given: Node sends each write as one chunk.
      res.writeHead(200, { "content-type": "application/octet-stream" });
      let i = 0;
      const next = () => {
        if (i === 5) return res.end();
        res.write(`<chunk ${i}>` + String.fromCharCode(65 + i).repeat(65536));
        i += 1;
        setTimeout(next, 40);
      };
      next();
    } else if (url.pathname === "/missing") {
      res.writeHead(404, { "content-type": "text/html" });
      res.end("<html><body><h1>404 Not Found</h1></body></html>");
    } else if (url.pathname === "/trickle") {
      res.writeHead(200, { "content-type": "application/octet-stream" });
      const timer = setInterval(() => res.write("x"), 100);
      res.on("close", () => clearInterval(timer));
    } else if (url.pathname === "/echo") {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify({ method: req.method, path: req.url, headers: req.headers, body }));
    } else {
      res.writeHead(500);
      res.end();
    }
  });
}

function serve() {
  const options = { key: fs.readFileSync(file("server.key")), cert: fs.readFileSync(file("server.pem")) };
  const v4 = https.createServer(options, handle);
  v4.listen(0, "127.0.0.1", () => {
    const port = v4.address().port;
    // "localhost" may resolve to ::1 first: answer there too when the machine has IPv6.
    const v6 = https.createServer(options, handle);
    v6.on("error", () => {});
    v6.listen(port, "::1", () => {});
    fs.writeFileSync(file("pid"), String(process.pid));
    fs.writeFileSync(file("port.tmp"), String(port));
    fs.renameSync(file("port.tmp"), file("port"));
  });
  setTimeout(() => process.exit(0), 10 * 60 * 1000).unref();
  setInterval(() => {}, 60 * 1000);
}

if (verb === "start") {
  fs.rmSync(dir, { recursive: true, force: true });
  makeCertificates();
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), "serve", dir], { detached: true, stdio: "ignore" });
  child.unref();
  const end = Date.now() + 15000;
  while (!fs.existsSync(file("port"))) {
    if (Date.now() > end) {
      console.error("https_fixture: the server did not start");
      process.exit(1);
    }
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);
  }
  console.log(`https_fixture: listening on port ${fs.readFileSync(file("port"), "utf8")}`);
} else if (verb === "stop") {
  try {
    process.kill(Number(fs.readFileSync(file("pid"), "utf8")));
  } catch {
    // already gone
  }
} else if (verb === "serve") {
  serve();
}
