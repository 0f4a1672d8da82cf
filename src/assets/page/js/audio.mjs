// The mix desk: built-in audio games, styles, sliders, per-game mixes and the packed texts sent to native.

export const AUDIO_GAMES = [
  { id: "cod", name: "Call of Duty" },
  { id: "gta", name: "GTA V" },
  { id: "cs2", name: "Counter-Strike 2" },
  { id: "fn", name: "Fortnite" },
  { id: "val", name: "Valorant" },
  { id: "mc", name: "Minecraft" },
  { id: "apex", name: "Apex Legends" },
  { id: "r6", name: "Rainbow Six Siege" },
  { id: "bf", name: "Battlefield" },
  { id: "ow", name: "Overwatch 2" },
  { id: "finals", name: "The Finals" },
  { id: "rivals", name: "Marvel Rivals" },
];

export const SLIDERS = [
  { id: "hpf", label: "Rumble HPF (Hz)", min: 20, max: 160, step: 1 },
  { id: "boom", label: "Gun boom cut", min: 0, max: 10, step: 1 },
  { id: "body", label: "Body / 900 Hz", min: -4, max: 4, step: 0.5 },
  { id: "steps", label: "Footsteps", min: 0, max: 10, step: 1 },
  { id: "q", label: "Step Q (narrow)", min: 0.7, max: 2.4, step: 0.05 },
  { id: "harsh", label: "Harshness notch", min: 0, max: 8, step: 1 },
  { id: "air", label: "Air shelf", min: -6, max: 4, step: 0.5 },
  { id: "width", label: "Stereo width %", min: -40, max: 40, step: 1 },
  { id: "pre", label: "Headroom dB", min: -14, max: 0, step: 0.5 },
];

const STYLE_FIELDS = ["hpf", "boom", "body", "steps", "q", "harsh", "air", "width", "pre", "target", "auto", "loud", "sonic", "raw"];

function style(id, name, tip, values) {
  const v = {};
  STYLE_FIELDS.forEach((f, i) => (v[f] = values[i]));
  return { id, name, tip, values: v };
}

export const STYLES = [
  style("steps", "Probe", "Footsteps forward, guns tamed.", [80, 7, -1, 8, 1.35, 2, -2, 12, -7, 0, 1, 1, 0, 0]),
  style("balanced", "Session", "Even mix for long sessions.", [60, 4, 0, 5, 1.1, 1, -1, 6, -4, 0, 1, 1, 0, 0]),
  style("night", "Night", "Quiet room, dark target.", [70, 5, -1, 5, 1.2, 4, -4, 0, -5, 2, 1, 1, 0, 0]),
  style("stream", "Cast", "Light touch while streaming.", [40, 1, 1, 2, 0.9, 0, 0, 0, -2, 0, 1, 0, 0, 0]),
  style("off", "Off", "Windows default, no EQ.", [20, 0, 0, 0, 0.7, 0, 0, 0, 0, 0, 0, 0, 0, 1]),
];

export const TARGETS = ["Flat", "Presence", "Dark"];

export function styleById(id) {
  return STYLES.find((s) => s.id === id) || null;
}

// The style a game starts from when nothing was chosen for it.
export function defaultStyle(game) {
  if (game === "cs2") return "off";
  if (game === "bf" || game === "gta" || game === "mc") return "balanced";
  return "steps";
}

// Windows' own ducking value (0 mute others, 1 lower by 80%, 2 lower by 50%, 3 do nothing),
// or -1 while the native side has not read it: a mix sent then leaves it as it is.
function duckOf(fx) {
  const d = Number(fx?.duck);
  return Number.isInteger(d) && d >= 0 && d <= 3 ? d : -1;
}

export const DUCK_TEXTS = ["Mutes other sounds", "Lowers others by 80%", "Lowers others by 50%", "Leaves other sounds alone"];

// The desk values for a game: the style's preset, overridden by a saved per-game mix.
export function mixFor(game, saved, fx) {
  const st = styleById(saved?.style) || styleById(defaultStyle(game));
  const mix = { game, style: st.id, ...st.values, duck: duckOf(fx), lock: 0 };
  if (!saved) {
    if (game === "bf") mix.sonic = 1;
    if (game === "cs2") mix.raw = 1;
    return mix;
  }
  // Ducking is Windows' own setting, not part of a game's mix: it always goes back as it is now.
  for (const k of Object.keys(mix)) if (k !== "game" && k !== "duck" && saved[k] !== undefined && saved[k] !== null) mix[k] = saved[k];
  return mix;
}

const PACK_ORDER = ["hpf", "boom", "body", "steps", "q", "harsh", "air", "width", "pre", "target", "auto", "loud", "sonic", "raw", "duck", "lock"];

// "RGWEQ2|game|style|hpf|...|duck|lock", the key of audioCustom.
export function packMix(mix) {
  return ["RGWEQ2", mix.game, mix.style, ...PACK_ORDER.map((k) => String(Number(mix[k]) || 0))].join("|");
}

// "game|style|L|S|R|D", the user field of audioSave.
export function profileFields(game, styleId, fx) {
  const b = (v) => (v ? "1" : "0");
  return [game, styleId, b(fx?.loudness), b(fx?.sonic), b(fx?.raw), duckOn(fx) ? "1" : "2"].join("|");
}

// Whether Windows lowers other sounds during calls (any value but 3).
export function duckOn(fx) {
  const d = duckOf(fx);
  return d >= 0 && d !== 3;
}

// What the ducking switch shows under its label: Windows' own setting, as it is.
export function duckText(fx) {
  const d = duckOf(fx);
  return d < 0 ? "Not read yet" : DUCK_TEXTS[d];
}

// The game strip: the built-in audio games, then installed games not already listed by id or name.
export function audioStrip(installed) {
  const ids = new Set(AUDIO_GAMES.map((g) => g.id));
  const names = new Set(AUDIO_GAMES.map((g) => g.name.toLowerCase()));
  const strip = AUDIO_GAMES.map((g) => ({ ...g, builtIn: true }));
  for (const g of installed || []) {
    if (!g || !g.id) continue;
    if (ids.has(String(g.id).toLowerCase()) || names.has(String(g.name ?? "").toLowerCase())) continue;
    ids.add(String(g.id).toLowerCase());
    strip.push({ id: g.id, name: g.name || g.id, builtIn: false, custom: String(g.id).startsWith("usr_") });
  }
  return strip;
}

// The game the desk works on: the one picked on the page, else the one the native mix is set for, else cod.
export function currentAudioGame(S, strip = audioStrip(S.installed)) {
  const ids = strip.map((g) => g.id);
  if (S.audioGame && ids.includes(S.audioGame)) return S.audioGame;
  if (S.audioFx?.game && ids.includes(S.audioFx.game)) return S.audioFx.game;
  return "cod";
}

export function currentMix(S) {
  const game = currentAudioGame(S);
  return mixFor(game, S.eq[game], S.audioFx);
}

// Playback (rec false) or capture (rec true) devices of the snapshot.
export function devicesOf(edge, rec) {
  return (edge?.audio || []).filter((d) => !!d.rec === rec);
}

// The device chosen on the page, else the default one, else the first.
export function chosenDevice(S, rec) {
  const list = devicesOf(S.edge, rec);
  const want = rec ? S.devMic : S.devPlay;
  if (want && list.some((d) => d.id === want)) return want;
  return (list.find((d) => d.def) || list[0] || { id: "" }).id;
}
