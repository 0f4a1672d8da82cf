// Snapshots used by the fake native side and by tests that hand the page extra messages.

export function sampleState(over = {}) {
  return {
    type: "state", ver: "1.4.0", updateAvail: false, updateUrl: "", updateMsg: "",
    ram: 41, disk: "212.4 GB", admin: false, reboot: false, gpu: "NVIDIA GeForce RTX 4070", host: "GAMING-RIG",
    tunes: { val: true }, status: "Ready", diskPct: 57, diskTotal: "476.3 GB", pubIp: "203.0.113.24",
    speedPing: 14, speedDl: 312.4,
    discord: {
      ok: true, name: "Quillhaven", online: 128, members: 2210, invite: "https://discord.gg/quillhaven", icon: "", banner: "",
      desc: "The Rigwarden community: tuning tips, match prep and support.",
      people: [{ name: "Nova", status: "online", avatar: "" }, { name: "Kestrel", status: "idle", avatar: "" }, { name: "x", status: "online", avatar: "" }, { name: "pixelwolf", status: "dnd", avatar: "" }],
      channels: ["general", "tuning"], linked: false, linkName: "", linkId: "", linkAvatar: "", linkReady: false,
    },
    installed: [
      { id: "val", name: "VALORANT", cover: "covers/val.jpg", icon: "", path: "C:\\Riot Games\\VALORANT" },
      { id: "fn", name: "Fortnite", cover: "covers/fn.jpg", icon: "", path: "C:\\Program Files\\Epic Games\\Fortnite" },
      { id: "st1172620", name: "Sea of Thieves", cover: "", icon: "", path: "C:\\Steam\\steamapps\\common\\Sea of Thieves" },
      { id: "usr_trackmania", name: "Trackmania", cover: "", icon: "", path: "custom:Trackmania" },
    ],
    nic: "Intel(R) Wi-Fi 6 AX201 160MHz", ipv4: "192.168.1.42", dns: "1.1.1.1, 1.0.0.1", gw: "192.168.1.1",
    scan: [],
    procs: [
      { pid: 4120, name: "chrome.exe", ram: "1.2 GB", lock: false },
      { pid: 880, name: "csrss.exe", ram: "6.1 MB", lock: true },
      { pid: 6620, name: "Discord.exe", ram: "412.0 MB", lock: false },
    ],
    folders: [],
    edge: {
      undo: 1, focus: false, streamer: false, recap: "", boot: "Up 2 h 14 m", hw: "", verdict: "Network looks healthy.", receipt: "",
      dna: "", latScore: 72, queuePing: 0, overlays: [{ name: "Discord overlay", exe: "Discord.exe", note: "In-game overlay", on: true }],
      shaders: [{ name: "NVIDIA DX cache", size: "1.8 GB", bytes: 1932735283 }], vault: [{ id: "val", name: "Valorant", have: false, when: "" }],
      lat: [{ name: "Game Mode", detail: "On", ok: true }, { name: "Mouse acceleration", detail: "On — turn it off", ok: false }],
      starts: [{ name: "Steam", extra: "HKCU Run", on: true }, { name: "Windows Security", extra: "HKLM Run", on: true }, { name: "Lightshot", extra: "Startup folder", on: true }],
      snaps: [], checks: [{ id: "power", name: "Power plan", detail: "High performance", ok: true }, { id: "dvr", name: "Game DVR", detail: "On", ok: false }],
      routes: [], audio: [
        { id: "{play-1}", name: "Headphones (Arctis 7)", rec: false, def: true },
        { id: "{play-2}", name: "Speakers (Realtek)", rec: false, def: false },
        { id: "{mic-1}", name: "Microphone (Arctis 7)", rec: true, def: true },
      ],
      junk: [], health: [], code: "RGW-VAL-7K2Q", drvName: "NVIDIA", drvVer: "552.22", drvKind: "Game Ready", drvAge: "41 days",
      matchName: "", matchRam: "", matchFps: 0, matchCpu: 0, shaderGb: 2,
    },
    audioFx: {
      preset: "reset", loudness: true, sonic: false, raw: false, duck: 2, admin: false, play: "{play-1}", mic: "{mic-1}", game: "", style: "off",
      apo: false, art: false, hook: false, note: "Equalizer APO is not installed.", share: "",
      profiles: [{ id: "ranked_12345", name: "Ranked", game: "val", style: "steps", loudness: true, sonic: false, raw: false, duck: 2, code: "RGWA1-val-steps-21C1-Ranked" }],
    },
    ...over,
  };
}

// A snapshot with every list filled and some long texts, for layout checks.
export function busyState() {
  const s = sampleState();
  const long = "Microsoft Visual C++ 2015-2022 Redistributable (x64) Update Helper";
  s.status = "Scan: 14 targets, 3.2 GB reclaimable in temp folders, browser caches and crash dumps";
  s.nic = "Realtek Gaming 2.5GbE Family Controller #2 (Killer Prioritization)";
  s.scan = Array.from({ length: 9 }, (_, i) => ({ name: i ? `Browser cache ${i}` : long, size: `${(i + 1) * 37}.4 MB`, reason: i ? "Safe to remove, rebuilt on demand" : "C:\\Users\\Gamer\\AppData\\Local\\Microsoft\\Windows\\INetCache\\Low\\Content.IE5\\Very\\Deep\\Folder", selected: i % 2 === 0 }));
  s.folders = Array.from({ length: 8 }, (_, i) => ({ path: `C:\\Users\\Gamer\\AppData\\Local\\Packages\\Microsoft.GamingApp_8wekyb3d8bbwe\\LocalCache\\Folder${i}`, size: `${(8 - i) * 3}.1 GB`, bytes: (8 - i) * 3.1e9 }));
  s.procs = Array.from({ length: 12 }, (_, i) => ({ pid: 1000 + i, name: i ? `process-${i}.exe` : "NVIDIA Share Broadcast Container Helper Service.exe", ram: `${100 + i} MB`, lock: i === 3 }));
  s.installed.push({ id: "st489830", name: "The Elder Scrolls V: Skyrim Special Edition Anniversary Upgrade", cover: "", icon: "", path: "D:\\SteamLibrary\\steamapps\\common\\Skyrim Special Edition" });
  Object.assign(s.edge, {
    receipt: "Ready: High performance · Game Mode on · DNS flushed · 2.1 GB trimmed · ping 18 ms to Frankfurt",
    snaps: [{ when: "19:02", note: "Before queue", ram: 48 }, { when: "19:40", note: long, ram: 39 }],
    routes: [{ name: "Riot EU West", host: "104.160.141.3", detail: "Amsterdam", ms: 18, ok: true }, { name: "Valve", host: "155.133.248.34", detail: "timed out", ms: 0, ok: false }],
    junk: [{ id: "widgets", name: "Widgets", detail: "Taskbar widgets board", bad: true }, { id: "copilot", name: "Copilot", detail: long, bad: false }],
    health: Array.from({ length: 12 }, (_, i) => ({ t: 1800000000 + i * 3600, ram: 40 + (i % 5) * 6, disk: 57, ping: 14 + (i % 4) * 5 })),
    vault: [{ id: "val", name: "Valorant", have: true, when: "2026-12-01 18:02" }, { id: "mc", name: "Minecraft", have: false, when: "" }],
    checks: Array.from({ length: 8 }, (_, i) => ({ id: `c${i}`, name: i ? `Check ${i}` : long, detail: i % 3 ? "ok" : "Needs attention before you queue", ok: i % 3 !== 0 })),
    starts: [{ name: "Steam", extra: "HKCU Run", on: true }, { name: long, extra: "HKLM Run", on: true }],
    matchName: "VALORANT-Win64-Shipping.exe", matchRam: "3.4 GB", matchFps: 238, matchCpu: 41,
  });
  s.audioFx.profiles.push({ id: "long_1", name: long, game: "cod", style: "balanced", loudness: false, sonic: true, raw: false, duck: 1, code: "RGWA1-cod-balanced-22B7-MicrosoftVisualC" });
  s.discord.people = Array.from({ length: 14 }, (_, i) => ({ name: i ? `Player${i}` : "An extremely long display nam", status: "online", avatar: "" }));
  s.discord.linked = true;
  s.discord.linkName = "pixelwolf";
  s.discord.linkId = "301234567890123456";
  return s;
}
