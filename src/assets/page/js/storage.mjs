// The page's local storage. Every access ignores errors: a read that fails gives the default.

export function lsGet(key, fallback = null) {
  try {
    const v = globalThis.localStorage?.getItem(key);
    return v === null || v === undefined ? fallback : v;
  } catch {
    return fallback;
  }
}

export function lsSet(key, value) {
  try {
    globalThis.localStorage?.setItem(key, String(value));
  } catch {
    /* storage full or unavailable: the choice lasts for this session only */
  }
}

export function lsDel(key) {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    /* ignored, as for writes */
  }
}

export function lsJson(key, fallback) {
  const raw = lsGet(key);
  if (raw === null) return fallback;
  try {
    const v = JSON.parse(raw);
    return v ?? fallback;
  } catch {
    return fallback;
  }
}
