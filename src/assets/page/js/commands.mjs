// What the page knows about native commands: labels, which ones ask first, and the
// explanation shown in the confirmation box.

// Palette order is this order.
export const LABELS = {
  cleanSelected: "Clean selected files",
  deepClean: "Deep Clean",
  quarantineRestore: "Restore latest quarantine",
  quarantineEmpty: "Empty quarantine",
  recycle: "Empty Recycle Bin",
  restorePoint: "Create restore point",
  sfc: "SFC scan",
  dism: "DISM repair",
  componentCleanup: "Component cleanup",
  chkdsk: "Schedule CHKDSK",
  deleteDumps: "Delete crash dumps",
  dnsCf: "Set Cloudflare DNS",
  dnsGo: "Set Google DNS",
  dnsQ9: "Set Quad9 DNS",
  dnsDhcp: "Reset DNS to automatic",
  quickOptimize: "Quick Optimize",
  scan: "Scan",
  trimRam: "Trim RAM",
  thumbnails: "Thumbnails",
  hardware: "Hardware snapshot",
  flushDns: "Flush DNS",
  focus: "Focus session",
  powerHigh: "High performance",
  powerBalanced: "Balanced",
  storageScan: "Storage scan",
  joinDiscord: "Join Discord",
  linkDiscord: "Link Discord",
  cancelLinkDiscord: "Cancel Discord link",
  unlinkDiscord: "Unlink Discord",
  gameTune: "Game performance tune",
  clipboard: "Clear clipboard",
  scanGames: "Scan for games",
  addGame: "Add game",
  delGame: "Remove game",
  preQueue: "Pre-queue ritual",
  rollback: "Rollback last tune",
  undo: "Undo",
  overlayScan: "Overlay radar",
  closeOverlays: "Close fighting overlays",
  shaderScan: "Shader cache scan",
  shaderClear: "Clear shader caches",
  vaultBackup: "Backup game configs",
  vaultRestore: "Restore game configs",
  vaultTakeBack: "Take back config restore",
  latencyScan: "Latency score",
  latencyApply: "Apply latency kit",
  dna: "Copy PC DNA",
  copyReceipt: "Copy receipt",
  streamer: "Streamer / focus mode",
  bootStory: "Boot story",
  routes: "Game server ping",
  junkScan: "Scan Windows 11 bloat",
  junkApply: "Debloat Windows 11",
  importTune: "Import tune code",
  copyCode: "Copy tune code",
  setAudio: "Set audio devices",
  audioPreset: "Apply audio preset",
  audioCustom: "Apply custom mix",
  audioRefresh: "Read audio device",
  audioFx: "Toggle audio FX",
  openApo: "Open Equalizer APO page",
  installApo: "Install mix engine",
};

// Labels of commands the palette does not offer (they need an argument, or run from their own control).
const MORE_LABELS = {
  deviceSelector: "Open device selector",
  winsock: "Winsock reset",
  renewIp: "Renew IP",
  netDiag: "Network diagnostics",
  publicIp: "Public IP lookup",
  speedTest: "Speed test",
  pingCf: "Cloudflare ping",
  pingGo: "Google ping",
  drivers: "GPU driver check",
  edgeRefresh: "Refresh Edge",
  copyDna: "Copy PC DNA",
  queueCheck: "Queue readiness check",
  junkRestore: "Restore Windows defaults I changed",
  audioScan: "List audio devices",
  audioAb: "A/B switch",
  audioPing: "Test ping sound",
  audioSave: "Save audio profile",
  audioLoad: "Load audio profile",
  audioDel: "Delete audio profile",
  audioShare: "Copy profile share code",
  audioImport: "Import share code",
  refreshDiscord: "Refresh Discord card",
  gameTuneSet: "Auto-tune switch",
  openSite: "Open web site",
  saveSettings: "Save settings",
  doUpdate: "Download update",
  openFolder: "Open folder",
  restartAsAdmin: "Restart as administrator",
};

// Commands that run as the program's one background task: refused with "Already working." while one runs.
// The tune-like changes (a tune code import, the audio presets and profiles) are tasks too. The commands
// that wait on a console tool (pings, power plans, DNS) run beside the task slot and stay clickable.
export const TASKS = new Set([
  "quickOptimize", "scan", "cleanSelected", "deepClean", "thumbnails", "recycle", "quarantineRestore", "quarantineEmpty",
  "storageScan", "deleteDumps", "trimRam", "renewIp", "netDiag", "publicIp", "speedTest", "restorePoint", "sfc", "dism",
  "componentCleanup", "chkdsk", "hardware", "junkScan", "junkApply", "junkRestore", "edgeRefresh", "scanGames", "gameTune", "rollback",
  "preQueue", "overlayScan", "closeOverlays", "shaderScan", "shaderClear", "vaultBackup", "vaultRestore", "vaultTakeBack", "latencyScan",
  "latencyApply", "streamer", "bootStory", "routes", "installApo", "importTune", "audioPreset", "audioCustom",
  "audioLoad", "audioImport", "doUpdate",
]);

export function labelOf(cmd) {
  return LABELS[cmd] || MORE_LABELS[cmd] || cmd;
}

export const CONFIRM_SET = new Set([
  "installApo", "cleanSelected", "deepClean", "quarantineRestore", "quarantineEmpty", "recycle",
  "restorePoint", "sfc", "dism", "componentCleanup", "chkdsk", "deleteDumps", "dnsCf", "dnsGo",
  "dnsQ9", "dnsDhcp", "winsock", "renewIp", "gameTune", "shaderClear", "latencyApply", "streamer",
  "preQueue", "rollback", "vaultRestore", "vaultTakeBack", "closeOverlays", "junkApply", "junkRestore", "importTune", "audioPreset",
]);

const ADMIN = "admin";
const ASK = "ask";
const SAFE = "safe";

const RISKS = {
  cleanSelected: [ASK, "Deletes only the boxes you checked. Your documents stay. Recycle Bin is a separate button."],
  deepClean: [ADMIN, "Clears extra caches, logs, and dumps. Needs Administrator. Not your documents or game saves."],
  quarantineRestore: [SAFE, "Restores the newest quarantine session under LocalAppData\\Rigwarden\\Quarantine."],
  quarantineEmpty: [ASK, "Permanently deletes all quarantine sessions."],
  recycle: [ASK, "Empties the Recycle Bin. Those files are gone. This cannot be undone."],
  restorePoint: [ADMIN, "Saves a System Restore checkpoint so you can roll Windows back."],
  sfc: [ADMIN, "Checks Windows system files. Often 10 to 20 minutes. Leave the app open."],
  dism: [ADMIN, "Repairs the Windows component store. Slow. Make a restore point first."],
  componentCleanup: [ADMIN, "Removes old Windows update leftovers. Needs Administrator."],
  chkdsk: [ASK, "Schedules a disk check on the next reboot. Windows stays on that screen until it finishes."],
  deleteDumps: [ASK, "Deletes crash dump files. You lose them for debugging. Fine if you only want the space."],
  dnsCf: [ADMIN, "Sets this adapter DNS to 1.1.1.1. Needs Administrator."],
  dnsGo: [ADMIN, "Sets DNS to 8.8.8.8. Needs Administrator."],
  dnsQ9: [ADMIN, "Sets DNS to Quad9. Needs Administrator."],
  dnsDhcp: [ADMIN, "Puts DNS back on automatic."],
  winsock: [ASK, "Resets the network stack. Reboot after. Some VPNs need to be installed again."],
  renewIp: [ADMIN, "Gets a new local IP. You may drop offline for a few seconds."],
  gameTune: [ASK, "Applies the performance tune for the selected game. Undo is on Edge."],
  shaderClear: [ASK, "Deletes shader caches. The next launch rebuilds them and may stutter once."],
  latencyApply: [ADMIN, "Writes the latency tweaks from the score card. Rollback is on Edge."],
  streamer: [ASK, "Switches to the High performance power plan, trims RAM, closes RGB apps, turns off Game Bar capture and mutes Windows toasts for this account. End streamer puts the power plan back; Rollback puts toasts and capture back."],
  preQueue: [ASK, "Saves a tune snapshot, switches to the High performance power plan, turns on Game Mode and hardware GPU scheduling, flushes DNS, trims RAM and closes the overlays the radar knows. Rollback returns to that snapshot."],
  rollback: [ASK, "Rolls back the last tune snapshot."],
  vaultRestore: [ASK, "Overwrites that game config with the backup you saved. The configs it replaces are kept, and Take back puts them back."],
  vaultTakeBack: [ASK, "Puts back the configs the last restore replaced, and removes the files it added."],
  closeOverlays: [ASK, "Closes overlay apps the radar marked as running."],
  junkApply: [ADMIN, "Turns off widgets, Copilot, Recall, tips, ads, and Start suggestions. Removes consumer apps for this user (Solitaire, Xbox overlays, Bing, Clipchamp, sponsored tiles). Store, Photos, Calculator, Terminal, and Notepad stay. Removed apps come back only if you reinstall them from the Store."],
  junkRestore: [ASK, "Puts back every Windows setting the debloat changed, as it was before. Removed apps come back only if you reinstall them from the Store."],
  importTune: [ASK, "Applies a tune code on this PC."],
  audioPreset: [ADMIN, "Writes the loudness preset. Needs Administrator. It does not inject into the game."],
  installApo: [ADMIN, "Starts the official Equalizer APO installer. Stops if Art Tune or HeSuVi is already installed."],
};
const DEFAULT_RISK = [ASK, "This changes something on this PC. Activity shows the result when it finishes."];

export const ADMIN_SUFFIX = " You are not running as Administrator, so this will fail until you restart the app as admin.";

export function needsConfirm(cmd, confirmOn) {
  return confirmOn && CONFIRM_SET.has(cmd);
}

// The confirmation box's content for a command: chip text, explanation, whether it needs admin.
export function riskOf(cmd, isAdmin) {
  const [tag, text] = RISKS[cmd] || DEFAULT_RISK;
  const admin = tag === ADMIN;
  return {
    tag,
    admin,
    chip: admin ? "Needs admin" : "Ask first",
    text: admin && !isAdmin ? text + ADMIN_SUFFIX : text,
  };
}

// Window size asked for with winFit, per page.
const SIZES = {
  overview: "1280x800", clean: "1280x800", performance: "1200x760", games: "1280x860", help: "1280x860",
  edge: "1320x900", audio: "1320x900", dp: "1320x900", network: "1280x840", repair: "1280x820",
  storage: "1220x780", settings: "1320x880",
};

export function windowSizeOf(page) {
  return SIZES[page] || "1280x800";
}

// Where a fit puts the page's own window (a browser app window), in the CSS pixels that
// screen.avail*, resizeTo and moveTo all use on the screen the window is on. The native side
// knows the screen only in device pixels, half as many again as CSS pixels at 150 %, so its
// limits and centre would put the window past the screen's edge. The client size asked for is kept to
// at least 420 and within the available area, less 24 and 48 or the window's own frame if
// that is bigger; the window, frame included, is centred on that area. Null without a screen.
export function fitWindowRect(want, screen, frame = {}) {
  const num = (v, d = 0) => (Number.isFinite(Number(v)) ? Number(v) : d);
  const aw = num(screen?.availWidth), ah = num(screen?.availHeight);
  if (aw <= 0 || ah <= 0) return null;
  const fw = Math.max(0, num(frame.width)), fh = Math.max(0, num(frame.height));
  const cw = Math.min(Math.max(num(want?.w, 1280), 420), aw - Math.max(24, fw));
  const ch = Math.min(Math.max(num(want?.h, 800), 420), ah - Math.max(48, fh));
  const width = Math.round(Math.max(cw, 0) + fw), height = Math.round(Math.max(ch, 0) + fh);
  return {
    width,
    height,
    left: num(screen.availLeft) + Math.max(0, Math.floor((aw - width) / 2)),
    top: num(screen.availTop) + Math.max(0, Math.floor((ah - height) / 2)),
  };
}

// Palette hits: labelled commands whose label or name contains the query, at most 8.
export function paletteHits(query) {
  const q = String(query ?? "").trim().toLowerCase();
  const hits = [];
  for (const [cmd, label] of Object.entries(LABELS)) {
    if (label.toLowerCase().includes(q) || cmd.toLowerCase().includes(q)) hits.push({ cmd, label });
    if (hits.length === 8) break;
  }
  return hits;
}
