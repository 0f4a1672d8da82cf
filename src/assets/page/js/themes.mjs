// Themes, backgrounds and the colour arithmetic that keeps text readable on each of them.

// id, name, accent, background, surface, raised surface, border.
export const THEMES = [
  { id: "halloween", name: "Halloween", accent: "#ff7a18", bg: "#0b0704", surface: "#17100a", raised: "#221810", border: "#3a2a1a" },
  { id: "christmas", name: "Christmas", accent: "#e23b3b", bg: "#07140c", surface: "#0d1f14", raised: "#142a1c", border: "#24422e" },
  { id: "newyear", name: "New Year", accent: "#e8c547", bg: "#07060a", surface: "#111017", raised: "#1a1822", border: "#312c3c" },
  { id: "valentine", name: "Valentine", accent: "#ff4f8b", bg: "#140810", surface: "#1f0f19", raised: "#2a1522", border: "#46243a" },
  { id: "patrick", name: "St. Patrick", accent: "#2ecc71", bg: "#06140c", surface: "#0c1f14", raised: "#132a1c", border: "#21452f" },
  { id: "korrin", name: "Korrin Red", accent: "#e11d2e", bg: "#08080c", surface: "#111118", raised: "#1a1a23", border: "#2c2c3a" },
  { id: "carbon", name: "Carbon", accent: "#d0d4dc", bg: "#0a0a0b", surface: "#141416", raised: "#1d1d20", border: "#313136" },
  { id: "ice", name: "Ice", accent: "#3db4ff", bg: "#070b12", surface: "#0e1520", raised: "#151e2c", border: "#243349" },
  { id: "forest", name: "Forest", accent: "#2ecc71", bg: "#07110c", surface: "#0e1b14", raised: "#15251c", border: "#243d2f" },
  { id: "amber", name: "Amber", accent: "#f0a020", bg: "#120e08", surface: "#1c160d", raised: "#261e13", border: "#413320" },
  { id: "violet", name: "Violet", accent: "#8b6cff", bg: "#0c0914", surface: "#151120", raised: "#1e182c", border: "#342a4c" },
  { id: "rose", name: "Rose", accent: "#ff4f8b", bg: "#14080e", surface: "#1f0f17", raised: "#2a1520", border: "#462436" },
  { id: "oled", name: "OLED", accent: "#ff2a2a", bg: "#000", surface: "#0b0b0d", raised: "#141417", border: "#26262b" },
];

export const BACKGROUNDS = [
  { id: "off", name: "Off" },
  { id: "spooky", name: "Halloween" },
  { id: "xmas", name: "Christmas" },
  { id: "nye", name: "New Year" },
  { id: "hearts", name: "Valentine" },
  { id: "clover", name: "St. Patrick" },
  { id: "grid", name: "Grid drift" },
  { id: "wash", name: "Pulse glow" },
  { id: "aurora", name: "Aurora" },
  { id: "scanlines", name: "Scanlines" },
  { id: "custom", name: "Imported" },
];

export const HOLIDAY_BG = { halloween: "spooky", christmas: "xmas", newyear: "nye", valentine: "hearts", patrick: "clover" };
const HOLIDAY_OF_BG = Object.fromEntries(Object.entries(HOLIDAY_BG).map(([t, b]) => [b, t]));

export const TEXT = "#eef0f5";
export const MUTED = "#a9afbb";
export const GOOD = "#3dcf7a";
export const WARN = "#e0b34a";
export const BAD = "#ff6b73";

export function themeById(id) {
  return THEMES.find((t) => t.id === id) || THEMES.find((t) => t.id === "korrin");
}

// The holiday whose decorations show: from a holiday theme, else from a holiday background.
export function holidayOf(theme, bg) {
  if (HOLIDAY_BG[theme]) return theme;
  return HOLIDAY_OF_BG[bg] || "";
}

// Choosing a theme: its holiday background, or off when leaving a holiday background.
export function backgroundAfterTheme(theme, bg) {
  if (HOLIDAY_BG[theme]) return HOLIDAY_BG[theme];
  return HOLIDAY_OF_BG[bg] ? "off" : bg;
}

export function parseHex(hex) {
  let h = String(hex ?? "").trim().replace(/^#/, "");
  if (h.length === 3) h = h.split("").map((c) => c + c).join("");
  if (!/^[0-9a-f]{6}$/i.test(h)) return null;
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
}

export function toHex(rgb) {
  return "#" + rgb.map((v) => Math.round(Math.min(255, Math.max(0, v))).toString(16).padStart(2, "0")).join("");
}

export function luminance(hex) {
  const rgb = parseHex(hex) || [0, 0, 0];
  const [r, g, b] = rgb.map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a, b) {
  const la = luminance(a);
  const lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

export function mix(a, b, t) {
  const x = parseHex(a) || [0, 0, 0];
  const y = parseHex(b) || [0, 0, 0];
  return toHex(x.map((v, i) => v + (y[i] - v) * t));
}

// The accent lightened just enough to read as text on the given surface.
export function readableOn(color, surface, min = 4.5) {
  for (let t = 0; t <= 1.0001; t += 0.05) {
    const c = mix(color, "#ffffff", t);
    if (contrast(c, surface) >= min) return c;
  }
  return "#ffffff";
}

// Text colour on a filled accent: near-black or white, whichever reads better.
export function onColor(color) {
  return contrast(color, "#0b0b0f") >= contrast(color, "#ffffff") ? "#0b0b0f" : "#ffffff";
}

function rotateHue(hex, deg) {
  const [r, g, b] = (parseHex(hex) || [0, 0, 0]).map((v) => v / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    h = max === r ? (g - b) / d + (g < b ? 6 : 0) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
    h *= 60;
  }
  h = (h + deg + 360) % 360;
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const seg = [[c, x, 0], [x, c, 0], [0, c, x], [0, x, c], [x, 0, c], [c, 0, x]][Math.floor(h / 60) % 6];
  return toHex(seg.map((v) => (v + m) * 255));
}

// CSS custom properties for a theme and an optional custom accent.
export function themeVars(themeId, customAccent) {
  const t = themeById(themeId);
  const accent = parseHex(customAccent) ? toHex(parseHex(customAccent)) : t.accent;
  const bg = toHex(parseHex(t.bg));
  const halloween = t.id === "halloween";
  const soft = mix(t.surface, accent, 0.16);
  const lightest = luminance(soft) > luminance(t.raised) ? soft : t.raised;
  return {
    "--bg": bg,
    "--surface": t.surface,
    "--raised": t.raised,
    "--border": t.border,
    "--text": TEXT,
    "--muted": MUTED,
    "--accent": accent,
    "--accent-2": rotateHue(accent, 48),
    "--accent-text": readableOn(accent, lightest),
    "--on-accent": onColor(accent),
    "--accent-soft": soft,
    "--accent-line": mix(t.border, accent, 0.55),
    "--good": halloween ? "#8fe08a" : GOOD,
    "--warn": halloween ? "#ffc14d" : WARN,
    "--bad": BAD,
  };
}
