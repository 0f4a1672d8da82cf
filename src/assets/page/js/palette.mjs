// The command palette's search: tools by their labels and a few everyday words each, and the
// pages by their names and words. Hits carry labels only; the command or page id stays inside.
import { LABELS } from "./commands.mjs";

// Words people type for a tool that its label doesn't hold.
const TOOL_WORDS = {
  cleanSelected: "temp junk cache files space",
  deepClean: "temp junk cache logs dumps space",
  quarantineRestore: "undo clean put back",
  recycle: "trash bin delete",
  sfc: "system files corrupt repair",
  dism: "component store repair image",
  chkdsk: "disk check errors",
  deleteDumps: "crash minidump",
  dnsCf: "1.1.1.1 cloudflare",
  dnsGo: "8.8.8.8",
  dnsQ9: "9.9.9.9",
  dnsDhcp: "automatic dhcp",
  quickOptimize: "boost fps speed",
  scan: "temp junk cache",
  trimRam: "memory fps boost",
  flushDns: "cache network",
  focus: "notifications quiet",
  powerHigh: "power plan fps",
  powerBalanced: "power plan",
  storageScan: "disk space folders drive",
  gameTune: "fps boost",
  preQueue: "fps ranked match",
  overlayScan: "fps overlays",
  closeOverlays: "fps overlays",
  shaderScan: "stutter fps",
  shaderClear: "stutter fps",
  latencyScan: "ping lag",
  latencyApply: "ping lag",
  bootStory: "startup boot apps",
  routes: "ping lag servers",
  junkScan: "debloat bloatware",
  junkApply: "bloatware",
  audioPreset: "sound eq",
  audioCustom: "sound eq",
  audioFx: "sound",
};

// The pages: nav id, the label key the shell translates, and words for what is on them.
export const PAGE_WORDS = {
  overview: "home dashboard ram cpu temp health",
  clean: "temp junk cache files",
  performance: "boost fps power ram startup",
  repair: "sfc dism chkdsk fix",
  storage: "disk drive space folders",
  dp: "discord token protection",
  games: "fps tune library",
  audio: "sound eq headset mix",
  network: "dns ping internet wifi ethernet speed",
  edge: "startup overlays fps latency streamer",
  settings: "theme language updates",
  help: "faq support shortcuts",
};

function matches(q, ...texts) {
  return texts.some((t) => String(t ?? "").toLowerCase().includes(q));
}

// Hits for a query, at most `limit`: what the label itself holds first, then what the words or the
// id hold; tools before pages within each. `pages` is [{ id, label }] in nav order. Each hit is
// { kind: "tool" | "page", arg, label }: only the label is shown.
export function paletteSearch(query, pages = [], limit = 8) {
  const q = String(query ?? "").trim().toLowerCase();
  const byLabel = [], byWord = [];
  const add = (kind, arg, label, words) => {
    if (matches(q, label)) byLabel.push({ kind, arg, label });
    else if (matches(q, arg, words)) byWord.push({ kind, arg, label });
  };
  for (const [cmd, label] of Object.entries(LABELS)) add("tool", cmd, label, TOOL_WORDS[cmd]);
  // An empty query lists tools; pages come in once the user types.
  if (q) for (const p of pages) add("page", p.id, p.label, PAGE_WORDS[p.id]);
  const rank = (list) => [...list.filter((h) => h.kind === "tool"), ...list.filter((h) => h.kind === "page")];
  return [...rank(byLabel), ...rank(byWord)].slice(0, limit);
}
