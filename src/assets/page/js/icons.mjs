// Inline SVG icons, drawn for this page (stroke icons on a 24-unit grid), flags and holiday marks.

const PATHS = {
  home: "M3 11.5 12 4l9 7.5M5.5 9.5V20h13V9.5M10 20v-5.5h4V20",
  clean: "M14 3l7 7M12.5 4.5l7 7-3 3-7-7zM9.5 7.5 3 14v7h7l6.5-6.5M6 21v-3M9.5 21v-2",
  boost: "M13 2 4 14h7l-1 8 9-12h-7z",
  repair: "M14.5 6.5a4 4 0 0 0 5 5l-9 9a2.1 2.1 0 0 1-3-3l9-9a4 4 0 0 0-5-5l2.5 2.5-.5 2-2 .5z",
  disk: "M4 6c0-1.7 3.6-3 8-3s8 1.3 8 3-3.6 3-8 3-8-1.3-8-3zM4 6v12c0 1.7 3.6 3 8 3s8-1.3 8-3V6M4 12c0 1.7 3.6 3 8 3s8-1.3 8-3",
  shield: "M12 3 4.5 6v6c0 4.5 3.2 7.9 7.5 9 4.3-1.1 7.5-4.5 7.5-9V6zM9 12l2 2 4-4",
  games: "M7 8h10a4.5 4.5 0 0 1 4.4 5.4l-.8 3.9a2.3 2.3 0 0 1-4 1L14.5 16h-5l-2.1 2.3a2.3 2.3 0 0 1-4-1l-.8-3.9A4.5 4.5 0 0 1 7 8zM8 11v3M6.5 12.5h3M15.5 12h.01M17.5 13.5h.01",
  audio: "M4 15v-3a8 8 0 0 1 16 0v3M4 15a2 2 0 0 1 2-2h1v7H6a2 2 0 0 1-2-2zM20 15a2 2 0 0 0-2-2h-1v7h1a2 2 0 0 0 2-2z",
  network: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM3.5 9h17M3.5 15h17M12 3c2.5 2.4 3.7 5.4 3.7 9s-1.2 6.6-3.7 9c-2.5-2.4-3.7-5.4-3.7-9S9.5 5.4 12 3z",
  edge: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM12 16.5a4.5 4.5 0 1 0 0-9 4.5 4.5 0 0 0 0 9zM12 12h.01M12 1.5v4M12 18.5v4M1.5 12h4M18.5 12h4",
  settings: "M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19.4 13.5a7.6 7.6 0 0 0 0-3l2-1.6-2-3.4-2.4 1a7.5 7.5 0 0 0-2.6-1.5L14 2.5h-4l-.4 2.5A7.5 7.5 0 0 0 7 6.5l-2.4-1-2 3.4 2 1.6a7.6 7.6 0 0 0 0 3l-2 1.6 2 3.4 2.4-1a7.5 7.5 0 0 0 2.6 1.5l.4 2.5h4l.4-2.5a7.5 7.5 0 0 0 2.6-1.5l2.4 1 2-3.4z",
  help: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM9.5 9.3a2.6 2.6 0 0 1 5 1c0 1.7-2.5 2.2-2.5 3.7M12 17h.01",
  chevron: "M6 9l6 6 6-6",
  panel: "M4 4h16v16H4zM9 4v16",
  activity: "M3 12h4l3-8 4 16 3-8h4",
  search: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.3-4.3",
  wifi: "M2 8.5a15 15 0 0 1 20 0M5 12a10.5 10.5 0 0 1 14 0M8.5 15.5a5.5 5.5 0 0 1 7 0M12 19h.01",
  ethernet: "M3 7h18v11H3zM7 18v-4M10.3 18v-4M13.7 18v-4M17 18v-4M8 7V4.5h8V7",
  copy: "M9 9h11v11H9zM5 15H4V4h11v1",
  x: "M6 6l12 12M18 6 6 18",
  play: "M7 4v16l13-8z",
  check: "M5 12.5l4.5 4.5L19 7",
  alert: "M12 3 2 20h20zM12 10v4M12 17h.01",
  refresh: "M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7",
};

export function icon(name, cls = "ico") {
  return `<svg class="${cls}" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="${PATHS[name] || ""}"/></svg>`;
}

function stripes(dir, colors) {
  const n = colors.length;
  const rects = colors
    .map((c, i) => (dir === "h" ? `<rect y="${(i * 12) / n}" width="18" height="${12 / n}" fill="${c}"/>` : `<rect x="${(i * 18) / n}" width="${18 / n}" height="12" fill="${c}"/>`))
    .join("");
  return rects;
}

const FLAG_BODY = {
  en: `<rect width="18" height="12" fill="#012169"/><path d="M0 0l18 12M18 0 0 12" stroke="#fff" stroke-width="2.4"/><path d="M0 0l18 12M18 0 0 12" stroke="#c8102e" stroke-width="0.9"/><path d="M9 0v12M0 6h18" stroke="#fff" stroke-width="3.6"/><path d="M9 0v12M0 6h18" stroke="#c8102e" stroke-width="2"/>`,
  es: stripes("h", ["#aa151b", "#f1bf00", "#f1bf00", "#aa151b"]),
  fr: stripes("v", ["#0055a4", "#ffffff", "#ef4135"]),
  de: stripes("h", ["#000000", "#dd0000", "#ffce00"]),
  it: stripes("v", ["#009246", "#ffffff", "#ce2b37"]),
  pt: `<rect width="18" height="12" fill="#ff0000"/><rect width="7" height="12" fill="#006600"/><circle cx="7" cy="6" r="2.3" fill="#ffcc00"/>`,
  nl: stripes("h", ["#ae1c28", "#ffffff", "#21468b"]),
  pl: stripes("h", ["#ffffff", "#dc143c"]),
};

export function flag(lang) {
  return `<svg class="flag" viewBox="0 0 18 12" aria-hidden="true">${FLAG_BODY[lang] || ""}</svg>`;
}

// Holiday marks: small filled shapes used next to the brand and in the decoration layer.
const MARKS = {
  bat: `<path d="M12 9c-1-1.6-3-2.2-4.6-1.2.3 1-.1 2-1 2.6-1-.9-2.6-1.1-3.9-.3 1.6.6 2.8 2 3.1 3.7 1.2-.9 3-.8 4 .3.6-.7 1.5-1.1 2.4-1.1s1.8.4 2.4 1.1c1-1.1 2.8-1.2 4-.3.3-1.7 1.5-3.1 3.1-3.7-1.3-.8-2.9-.6-3.9.3-.9-.6-1.3-1.6-1-2.6C15 6.8 13 7.4 12 9z"/>`,
  pumpkin: `<path d="M12 7c-1.2-.6-2.6-.6-3.7 0C5.5 6.5 3 9 3 13s2.6 6.5 5.3 6c1.1.6 2.5.6 3.7.2 1.2.4 2.6.4 3.7-.2 2.7.5 5.3-2 5.3-6s-2.5-6.5-5.3-6c-1.1-.6-2.5-.6-3.7 0z"/><path d="M12 7c0-1.5.6-2.8 1.8-3.5" stroke="#2d5a1e" stroke-width="1.6" fill="none"/>`,
  flake: `<path d="M12 2v20M3.3 7l17.4 10M3.3 17 20.7 7M12 5l-2-2M12 5l2-2M12 19l-2 2M12 19l2 2" stroke="currentColor" stroke-width="1.6" fill="none" stroke-linecap="round"/>`,
  tree: `<path d="M12 2 6 10h3l-4 6h5v4h4v-4h5l-4-6h3z"/>`,
  spark: `<path d="M12 2l2.2 7.8L22 12l-7.8 2.2L12 22l-2.2-7.8L2 12l7.8-2.2z"/>`,
  star: `<path d="M12 3l2.7 5.6 6.1.9-4.4 4.3 1 6.1L12 17l-5.4 2.9 1-6.1-4.4-4.3 6.1-.9z"/>`,
  heart: `<path d="M12 20s-7.5-4.6-9-9.3C2 7.4 4.2 4.5 7.3 4.5c2 0 3.7 1.2 4.7 2.9 1-1.7 2.7-2.9 4.7-2.9 3.1 0 5.3 2.9 4.3 6.2-1.5 4.7-9 9.3-9 9.3z"/>`,
  clover: `<path d="M12 12c-2.5-3.5-6.5-3-6.5 0s4 3.5 6.5 0zm0 0c2.5-3.5 6.5-3 6.5 0s-4 3.5-6.5 0zm0 0c-3.5-2.5-3-6.5 0-6.5s3.5 4 0 6.5zm0 0c-3.5 2.5-3 6.5 0 6.5s3.5-4 0-6.5zM12 12c1 3 2.5 5.5 4.5 8" stroke="currentColor" stroke-width="1.2"/>`,
};

export function mark(name, cls = "mark") {
  return `<svg class="${cls}" viewBox="0 0 24 24" aria-hidden="true" fill="currentColor">${MARKS[name] || ""}</svg>`;
}

// Per holiday: the two brand icons and the decoration shape.
export const HOLIDAY_MARKS = {
  halloween: { pair: ["pumpkin", "bat"], deco: "bat", color: "#ff7a18" },
  christmas: { pair: ["tree", "flake"], deco: "flake", color: "#e9f2ff" },
  newyear: { pair: ["star", "spark"], deco: "spark", color: "#e8c547" },
  valentine: { pair: ["heart", "heart"], deco: "heart", color: "#ff4f8b" },
  patrick: { pair: ["clover", "clover"], deco: "clover", color: "#2ecc71" },
};
