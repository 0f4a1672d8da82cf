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

export const PACK_ORDER = ["hpf", "boom", "body", "steps", "q", "harsh", "air", "width", "pre", "target", "auto", "loud", "sonic", "raw", "duck", "lock"];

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

// ---- The chain Apply writes, and its frequency response

const clamp = (v, lo, hi) => Math.min(Math.max(Number(v) || 0, lo), hi);
// The core writes every figure with two decimals; the curve uses the same figures.
const r2 = (v) => Math.round(v * 100) / 100;

// Auto preamp: as much headroom as the biggest lift or cut needs, and 1.5 dB more.
// The headroom Auto preamp writes, as the core computes it: the chain's combined peak (filters,
// target tilt and the width matrix, 2048 log points from 20 Hz to 20 kHz) plus 1.5 dB, so
// overlapping boosts never clip.
export function autoPreamp(mix) {
  const peak = Math.max(...responseDb(filtersOf(mix), logGrid(2048)));
  const width = clamp(mix.width, -50, 50), w = width / 100;
  // Each output channel is keep*own + take*other: at most |keep| + |take| of full scale.
  const matrix = Math.abs(width) >= 2 ? Math.abs(r2(1 + w)) + Math.abs(r2(-w)) : 1;
  return Math.max(Math.min(0, -(peak + 20 * Math.log10(matrix) + 1.5)), -14);
}

// Target tilts, as GraphicEQ points (Hz, dB).
const TILTS = {
  1: [[25, 0], [100, -0.5], [250, -1], [1000, 0.5], [2500, 1.2], [4000, 1.6], [8000, 0.4], [16000, -1]],
  2: [[25, -1], [80, -1.5], [250, -0.5], [1000, 0], [2500, 0.4], [6000, -1.5], [10000, -3], [16000, -5]],
};

// The filters of a desk mix, in the order and with the figures the core writes into the chain.
export function chainOf(mix) {
  const pre = Number(mix.auto) ? autoPreamp(mix) : Math.max(Math.min(0, Number(mix.pre) || 0), -14);
  return { pre: r2(pre), ...filtersOf(mix) };
}

function filtersOf(mix) {
  const boom = Math.trunc(clamp(mix.boom, 0, 10)), steps = Math.trunc(clamp(mix.steps, 0, 10));
  const b = -boom * 0.85, s = steps * 0.82;
  return {
    filters: [
      { type: "HPQ", fc: r2(clamp(mix.hpf, 20, 180)), q: 0.707 },
      { type: "LSC", fc: 210, gain: r2(b), q: 0.7 },
      { type: "PK", fc: 280, gain: r2(b * 0.55), q: 1.05 },
      { type: "PK", fc: 900, gain: r2(clamp(mix.body, -6, 6)), q: 0.85 },
      { type: "PK", fc: 2500, gain: r2(s), q: r2(clamp(mix.q, 0.5, 3)) },
      { type: "PK", fc: 4000, gain: r2(s * 0.62), q: 1.35 },
      { type: "PK", fc: 7800, gain: r2(-clamp(mix.harsh, 0, 8) * 0.7), q: 2.6 },
      { type: "HSC", fc: 11000, gain: r2(clamp(mix.air, -8, 6)), q: 0.7 },
    ],
    tilt: TILTS[Number(mix.target)] || null,
  };
}

export const SAMPLE_RATE = 48000;

// Biquad coefficients [b0, b1, b2, a0, a1, a2] of one filter (the audio EQ cookbook's forms).
export function biquad(f, fs = SAMPLE_RATE) {
  const w0 = (2 * Math.PI * f.fc) / fs;
  const cos = Math.cos(w0), alpha = Math.sin(w0) / (2 * f.q);
  const A = Math.pow(10, (f.gain || 0) / 40), sq = 2 * Math.sqrt(A) * alpha;
  switch (f.type) {
    case "HPQ":
      return [(1 + cos) / 2, -(1 + cos), (1 + cos) / 2, 1 + alpha, -2 * cos, 1 - alpha];
    case "LSC":
      return [A * (A + 1 - (A - 1) * cos + sq), 2 * A * (A - 1 - (A + 1) * cos), A * (A + 1 - (A - 1) * cos - sq),
        A + 1 + (A - 1) * cos + sq, -2 * (A - 1 + (A + 1) * cos), A + 1 + (A - 1) * cos - sq];
    case "HSC":
      return [A * (A + 1 + (A - 1) * cos + sq), -2 * A * (A - 1 + (A + 1) * cos), A * (A + 1 + (A - 1) * cos - sq),
        A + 1 - (A - 1) * cos + sq, 2 * (A - 1 - (A + 1) * cos), A + 1 - (A - 1) * cos - sq];
    default:
      return [1 + alpha * A, -2 * cos, 1 - alpha * A, 1 + alpha / A, -2 * cos, 1 - alpha / A];
  }
}

// |H| in dB of one biquad at frequency hz.
function biquadDb([b0, b1, b2, a0, a1, a2], hz, fs) {
  const w = (2 * Math.PI * hz) / fs;
  const c1 = Math.cos(w), s1 = Math.sin(w), c2 = Math.cos(2 * w), s2 = Math.sin(2 * w);
  const num = (b0 + b1 * c1 + b2 * c2) ** 2 + (b1 * s1 + b2 * s2) ** 2;
  const den = (a0 + a1 * c1 + a2 * c2) ** 2 + (a1 * s1 + a2 * s2) ** 2;
  return 10 * Math.log10(num / den);
}

// A GraphicEQ's gain at hz: straight lines between its points on a log frequency scale, flat past the ends.
export function tiltDb(points, hz) {
  if (!points?.length) return 0;
  if (hz <= points[0][0]) return points[0][1];
  for (let i = 1; i < points.length; i++) {
    const [f1, g1] = points[i];
    if (hz <= f1) {
      const [f0, g0] = points[i - 1];
      return g0 + ((g1 - g0) * Math.log(hz / f0)) / Math.log(f1 / f0);
    }
  }
  return points[points.length - 1][1];
}

// n frequencies from lo to hi, evenly spaced on a log scale.
export function logGrid(n = 96, lo = 20, hi = 20000) {
  return Array.from({ length: n }, (_, i) => lo * Math.pow(hi / lo, i / (n - 1)));
}

// The chain's response in dB at each frequency: the filters and the tilt, without the preamp.
export function responseDb(chain, freqs, fs = SAMPLE_RATE) {
  const coeffs = chain.filters.map((f) => biquad(f, fs));
  return freqs.map((hz) => coeffs.reduce((sum, c) => sum + biquadDb(c, hz, fs), 0) + tiltDb(chain.tilt, hz));
}

// ---- What plays

// "Windows default", "Probe for Call of Duty", "Your mix for Valorant (from Session)", "Profile “Ranked”".
export function playingText(fx, strip = audioStrip([])) {
  const gameName = (id) => (!id || id === "all" ? "all games" : (strip.find((g) => g.id === id) || {}).name || id);
  const styleName = (id) => styleById(id)?.name || "";
  const preset = String(fx?.preset || "reset");
  if (preset === "reset" || (fx?.style === "off" && !preset.endsWith(":mix"))) return "Windows default, no EQ";
  if (preset.endsWith(":mix")) return `Your mix for ${gameName(fx.game)}${styleName(fx.style) ? ` (from ${styleName(fx.style)})` : ""}`;
  const base = `${styleName(fx.style) || "A style"} for ${gameName(fx.game)}`;
  if (preset === "custom") return `${base}, effects changed since`;
  if (preset.includes(":") || preset === fx.style) return base;
  return `Profile “${preset}”`;
}
