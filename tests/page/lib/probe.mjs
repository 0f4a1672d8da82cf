// Test instrumentation put into the page before its scripts run: it records what the page posts
// through window.chrome.webview and lets a test hand the page extra native messages; while
// __rgw.held is true the host's own messages are kept from the page (for steady screenshots).
// Works with any host that provides window.chrome.webview (the bridge's shim or the fake below).

export function probe() {
  const sent = [];
  const received = [];
  const listeners = [];
  const wrap = (wv) => {
    if (!wv || wv.__rgwProbe) return wv;
    const post = wv.postMessage.bind(wv);
    const add = wv.addEventListener.bind(wv);
    wv.postMessage = (text) => {
      sent.push(text);
      return post(text);
    };
    wv.addEventListener = (type, fn, opts) => {
      if (type !== "message") return add(type, fn, opts);
      listeners.push(fn);
      return add(type, (ev) => {
        if (window.__rgw.held) return undefined;
        const d = ev && ev.data;
        received.push(d && d.type ? d.type : d && typeof d.text === "string" ? "ack" : "other");
        return fn(ev);
      }, opts);
    };
    wv.__rgwProbe = true;
    return wv;
  };
  const hook = (chromeObj) => {
    let current = chromeObj.webview;
    if (current) wrap(current);
    Object.defineProperty(chromeObj, "webview", {
      configurable: true,
      enumerable: true,
      get: () => current,
      set: (v) => {
        current = wrap(v);
      },
    });
    return chromeObj;
  };
  let chromeObj = hook(window.chrome || {});
  Object.defineProperty(window, "chrome", {
    configurable: true,
    enumerable: true,
    get: () => chromeObj,
    set: (v) => {
      chromeObj = hook(v || {});
    },
  });
  window.__rgw = {
    sent,
    received,
    commands: () => sent.map((s) => { try { return JSON.parse(s); } catch { return { raw: s }; } }),
    held: false,
    deliver: (data) => listeners.forEach((fn) => fn({ data })),
  };
}

// A stand-in for the native side: acknowledges every command and answers with a snapshot.
// Used only when no host build is available (RGW_PAGE_HOST=fake), to develop the page alone.
export function fakeWebview(state) {
  const listeners = [];
  const silent = new Set(["exit", "winClose", "winFit", "winMin", "winMax", "winDrag", "uiReady", "skipUpdate"]);
  const two = (n) => String(n).padStart(2, "0");
  const stamp = () => { const d = new Date(); return `[${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}] `; };
  const send = (data) => setTimeout(() => listeners.forEach((fn) => fn({ data })), 5);
  setInterval(() => send(state), 1500);
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(text) {
      const m = JSON.parse(text);
      if (m.cmd === "uiReady") send(state);
      if (silent.has(m.cmd) || String(m.cmd).startsWith("dp")) return;
      send({ ok: true, toast: true, text: stamp() + "Done: " + m.cmd });
      send(state);
    },
    addEventListener(type, fn) {
      if (type === "message") listeners.push(fn);
    },
    removeEventListener() {},
  };
}
