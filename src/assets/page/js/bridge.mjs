// The only way to the native side: window.chrome.webview (WebView2, or a host's shim of it).

function channel() {
  const wv = globalThis.chrome?.webview;
  return wv && typeof wv.postMessage === "function" ? wv : null;
}

export function inHost() {
  return channel() !== null;
}

// Posts {cmd, ...extra} as a JSON string. False outside a host or when posting throws.
export function native(cmd, extra = {}) {
  const wv = channel();
  if (!wv) return false;
  try {
    wv.postMessage(JSON.stringify({ cmd, ...extra }));
    return true;
  } catch {
    return false;
  }
}

// Calls handler with each native message as an object (WebView2 hands it parsed; a text is parsed here).
export function listenNative(handler) {
  const wv = channel();
  if (!wv || typeof wv.addEventListener !== "function") return;
  wv.addEventListener("message", (e) => {
    let data = e?.data;
    if (typeof data === "string") {
      try {
        data = JSON.parse(data);
      } catch {
        data = null;
      }
    }
    handler(data);
  });
}

// A page-relative asset address keeps the page's own query (a bridge host may need its token there).
export function assetUrl(url) {
  const u = String(url ?? "");
  if (!u || /^[a-z][a-z0-9+.-]*:/i.test(u) || u.startsWith("/") || u.startsWith("#")) return u;
  const q = globalThis.location?.search || "";
  if (!q || q === "?") return u;
  return u + (u.includes("?") ? "&" + q.slice(1) : q);
}
