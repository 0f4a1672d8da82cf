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
