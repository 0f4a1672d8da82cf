// Built-in games, what their tune does, and cover art with its fallbacks.

const EXES = {
  cod: "cod.exe, ModernWarfare.exe",
  gta: "GTA5.exe",
  cs2: "cs2.exe",
  fn: "FortniteClient-Win64-Shipping.exe",
  val: "VALORANT-Win64-Shipping.exe",
  mc: "Minecraft.exe",
  apex: "r5apex.exe",
  r6: "RainbowSix.exe",
};

export const PRESET_GAMES = [
  { id: "cod", name: "Call of Duty", cover: "" },
  { id: "gta", name: "GTA V / Online", cover: "" },
  { id: "cs2", name: "Counter-Strike 2", cover: "" },
  { id: "fn", name: "Fortnite", cover: "covers/fn.jpg" },
  { id: "val", name: "Valorant", cover: "covers/val.jpg" },
  { id: "mc", name: "Minecraft", cover: "covers/mc.jpg" },
  { id: "apex", name: "Apex Legends", cover: "" },
  { id: "r6", name: "Rainbow Six Siege", cover: "" },
];

// What a tune changes for a game, one line per change.
export function tuneSteps(id) {
  return [
    "High performance power plan",
    "Windows Game Mode on",
    "Hardware GPU scheduling on",
    `Full-screen optimisations off for ${EXES[id] || "the game exe"}`,
    "DNS flush and RAM trim",
    "Snapshot first, so Rollback puts it all back",
  ];
}

// Poster hue: h = h * 33 + code over the name, unsigned 32-bit, mod 360.
export function posterHue(name) {
  let h = 5381;
  const s = String(name ?? "");
  for (let i = 0; i < s.length; i++) h = (Math.imul(h, 33) + s.charCodeAt(i)) >>> 0;
  return h % 360;
}

const STORE_HEADER = /\/header\.jpg(\?.*)?$/i;

// Images to try in order for a game's cover; the coloured poster comes after the last one.
export function coverCandidates(game) {
  const list = [];
  const cover = String(game?.cover ?? "");
  if (cover) {
    list.push(cover);
    if (STORE_HEADER.test(cover)) {
      list.push(cover.replace(STORE_HEADER, "/capsule_616x353.jpg$1"));
      list.push(cover.replace(STORE_HEADER, "/library_hero.jpg$1"));
    }
  }
  if (game?.icon) list.push(String(game.icon));
  return list;
}

export function isCustomGame(game) {
  return String(game?.id ?? "").startsWith("usr_");
}

// The games whose name holds the query, ignoring case; every game for an empty query.
export function filterGames(list, query) {
  const q = String(query ?? "").trim().toLowerCase();
  return q ? list.filter((g) => String(g?.name ?? "").toLowerCase().includes(q)) : list;
}

// Above this many games the Installed list gets a search box.
export const GAME_SEARCH_FROM = 12;
