// Audio: the mix desk for headsets, Windows effects, devices and profiles.
import { esc } from "../util.mjs";
import { AUDIO_GAMES, SLIDERS, STYLES, TARGETS, mixFor, audioStrip, duckOn, duckText, currentAudioGame, chainOf, responseDb, logGrid, autoPreamp, playingText } from "../audio.mjs";
import { pageHead, section, button, goButton, grid, textInput, switchCtl, empty } from "../widgets.mjs";
import { deviceSelectors } from "./edge.mjs";

const TIPS = {
  cod: "Loud gunfights: cut the boom, lift steps, keep headroom.",
  gta: "Cinematic mix: Session keeps music and voices even.",
  cs2: "CS2 positions sound itself; keep raw mode and EQ off.",
  fn: "Build fights are busy: Probe lifts footsteps over edits.",
  val: "Ability cues sit in the 2–5 kHz band that Probe lifts.",
  mc: "Long sessions: Session or Night keeps it easy on the ears.",
  apex: "Third parties come from steps: Probe with width helps.",
  r6: "Vertical sound matters: a narrow step Q helps place floors.",
  bf: "Huge explosions: Session with Windows Sonic for scale.",
  ow: "Ult voice lines carry; Probe keeps steps above them.",
  finals: "Destruction is loud: cut rumble and boom first.",
  rivals: "Busy team fights: Session keeps voices clear.",
};

function fmt(v, step) {
  return step < 1 ? Number(v).toFixed(step < 0.1 ? 2 : 1) : String(Math.round(v));
}

function slider(s, value, { disabled = false, note = "" } = {}) {
  return `<div class="slider${disabled ? " slider-off" : ""}"><div class="slider-head"><label for="eq-${s.id}">${esc(s.label)}</label><output class="mono" data-out="${s.id}">${esc(fmt(value, s.step))}</output></div>
<input type="range" id="eq-${s.id}" min="${s.min}" max="${s.max}" step="${s.step}" value="${esc(value)}" data-act="eq" data-arg="${s.id}"${disabled ? ` disabled aria-describedby="eq-${s.id}-note"` : ""}>${note ? `<div class="slider-note muted small" id="eq-${s.id}-note">${esc(note)}</div>` : ""}</div>`;
}

const CURVE = { w: 600, h: 150, top: 12, lo: 20, hi: 20000, pad: 34 };
const FREQ_TICKS = [[20, "20"], [50, "50"], [100, "100"], [200, "200"], [500, "500"], [1000, "1k"], [2000, "2k"], [5000, "5k"], [10000, "10k"], [20000, "20k"]];

// The frequency response of the chain Apply writes for this mix, as an SVG: ±12 dB (wider when the
// curve needs it) over 20 Hz–20 kHz on a log scale.
export function deskCurve(mix) {
  const chain = chainOf(mix);
  const freqs = logGrid(120);
  const db = responseDb(chain, freqs);
  // ±12 dB, up to ±18 when the sliders need it; the high-pass's steep fall below its corner runs off the bottom.
  const span = Math.min(18, Math.max(12, Math.ceil(Math.max(...db.map(Math.abs)) / 6) * 6));
  const { w, h, pad } = CURVE;
  const x = (hz) => pad + ((w - pad - 4) * Math.log(hz / CURVE.lo)) / Math.log(CURVE.hi / CURVE.lo);
  const y = (v) => 6 + ((span - Math.max(-span, Math.min(span, v))) / (2 * span)) * (h - 24);
  const pts = freqs.map((f, i) => `${x(f).toFixed(1)},${y(db[i]).toFixed(1)}`).join(" ");
  const dbTicks = [span, span / 2, 0, -span / 2, -span];
  const grid = [
    // The end labels sit inside the picture: the first starts at its line, the last ends at its line.
    ...FREQ_TICKS.map(([f, t], i) => `<line class="curve-grid" x1="${x(f).toFixed(1)}" x2="${x(f).toFixed(1)}" y1="6" y2="${h - 18}"/><text class="curve-axis" x="${x(f).toFixed(1)}" y="${h - 4}" text-anchor="${i === 0 ? "start" : i === FREQ_TICKS.length - 1 ? "end" : "middle"}">${t}</text>`),
    ...dbTicks.map((v) => `<line class="curve-grid${v === 0 ? " curve-zero" : ""}" x1="${pad}" x2="${w - 4}" y1="${y(v).toFixed(1)}" y2="${y(v).toFixed(1)}"/><text class="curve-axis" x="${pad - 4}" y="${(y(v) + 3).toFixed(1)}" text-anchor="end">${v > 0 ? "+" : ""}${v}</text>`),
  ].join("");
  const peak = db.reduce((m, v, i) => (Math.abs(v) > Math.abs(db[m]) ? i : m), 0);
  const say = `Frequency response of the mix: strongest change ${db[peak] >= 0 ? "+" : ""}${db[peak].toFixed(1)} dB near ${Math.round(freqs[peak])} Hz; preamp ${chain.pre.toFixed(1)} dB.`;
  return `<figure class="curve" id="eq-curve"><svg class="curve-svg" viewBox="0 0 ${w} ${h}" role="img" aria-label="${esc(say)}">${grid}<polyline class="curve-line" points="${pts}"/></svg>
<figcaption class="muted small">What Apply mix writes: filters in dB over frequency (Hz). Preamp <span class="mono" data-out="curvePre">${esc(chain.pre.toFixed(1))}</span> dB applies on top.</figcaption></figure>`;
}

function profileRow(p) {
  return `<div class="row profile"><span class="grow"><span class="row-title">${esc(p.name)}</span><span class="row-sub mono ellipsis">${esc(p.game)} · ${esc(p.style)} · ${esc(p.code)}</span></span>
${button("Load", "profile", "audioLoad:" + p.id, "btn-ghost btn-sm")}${button("Copy", "profile", "audioShare:" + p.id, "btn-ghost btn-sm")}${button("Delete", "profile", "audioDel:" + p.id, "btn-ghost btn-sm btn-danger")}</div>`;
}

// A slider moved: the curve and, under Auto preamp, the headroom it sets follow without a full render.
export function refreshDesk(doc, mix) {
  const curve = doc.getElementById("eq-curve");
  if (curve) curve.outerHTML = deskCurve(mix);
  const pre = doc.getElementById("eq-pre");
  if (pre?.disabled) {
    pre.value = String(autoPreamp(mix));
    const out = doc.querySelector('[data-out="pre"]');
    if (out) out.textContent = autoPreamp(mix).toFixed(1);
  }
}

export function audioPage(S) {
  const fx = S.audioFx;
  const strip = audioStrip(S.installed);
  const game = currentAudioGame(S, strip);
  const mix = mixFor(game, S.eq[game], fx);
  const gameStrip = `<div class="strip" role="listbox" aria-label="Game">${strip
    .map((g) => `<span class="strip-item${g.id === game ? " on" : ""}"><button class="strip-btn" role="option" aria-selected="${g.id === game}" data-act="audioGame" data-arg="${esc(g.id)}">${esc(g.name)}</button>${g.custom ? `<button class="strip-x" aria-label="Remove ${esc(g.name)}" data-act="delGame" data-arg="${esc(g.id)}">✕</button>` : ""}</span>`)
    .join("")}</div>`;
  const playingHere = fx.game === game || fx.game === "all" || !fx.game;
  const playingStyle = playingHere && !String(fx.preset || "").endsWith(":mix") && fx.preset !== "reset" ? fx.style : "";
  const styles = `<div class="styles">${STYLES.map((s) => `<button class="style-card${s.id === mix.style ? " on" : ""}" data-act="audioStyle" data-arg="${s.id}" aria-pressed="${s.id === mix.style}"><span class="style-name">${esc(s.name)}${s.id === playingStyle ? ` <span class="tag tag-good">Playing</span>` : ""}</span><span class="style-tip">${esc(s.tip)}</span></button>`).join("")}</div>`;
  const auto = !!Number(mix.auto);
  const sliders = `<div class="sliders">${SLIDERS.map((s) =>
    s.id === "pre" && auto ? slider(s, autoPreamp(mix), { disabled: true, note: "Auto preamp sets this. Turn it off to set headroom yourself." }) : slider(s, mix[s.id])).join("")}</div>`;
  const target = `<div class="seg" role="radiogroup" aria-label="Target">${TARGETS.map((t, i) => `<button class="seg-btn${Number(mix.target) === i ? " on" : ""}" role="radio" aria-checked="${Number(mix.target) === i}" data-act="eqTarget" data-arg="${i}">${t}</button>`).join("")}</div>`;
  const styleName = (STYLES.find((s) => s.id === mix.style) || {}).name || "style";
  const ab = fx.hook ? `<span class="tag ${fx.abDry ? "tag-warn" : "tag-good"}" id="ab-state" role="status">${fx.abDry ? "A/B: dry. The mix is bypassed" : "A/B: the mix plays"}</span>` : "";
  const desk = `<div class="card desk">
<div class="desk-top"><div><div class="metric-label">Mix for</div><div class="desk-game">${esc((strip.find((g) => g.id === game) || {}).name || game)}</div><p class="muted small">${esc(TIPS[game] || "Pick a style, then fine-tune the sliders.")}</p></div>
<div class="desk-apply"><div class="btn-row">${goButton(`Apply ${styleName} style`, "audioPreset")}${goButton("Apply mix", "audioCustom", "btn-primary")}</div>
<p class="muted small desk-explain" id="desk-explain">Apply style writes the style's own tuned EQ and its loudness and Sonic settings. Apply mix writes the sliders below as you set them. Neither changes “Lower other sounds during calls”.</p></div></div>
<div class="desk-playing"><span class="muted small">Playing now:</span> <span class="desk-playing-text" data-live="audioPlaying">${esc(playingText(fx, strip))}</span>${ab}</div>
${styles}${sliders}${deskCurve(mix)}
<div class="desk-switches">${switchCtl(auto, "eqFlag", "auto", "Auto preamp", "Computes headroom from the mix")}${switchCtl(!!Number(mix.lock), "eqFlag", "lock", "This headset only", "Applies the chain to one device")}
<div class="switch-row"><div class="switch-text"><div class="switch-label">Target</div><div class="switch-sub">Overall tilt</div></div>${target}</div></div>
<div class="btn-row"><span class="muted small">Test ping:</span>${button("Steps", "ping", "steps", "btn-ghost btn-sm", ' aria-label="Play the footsteps test sound"')}${button("Boom", "ping", "boom", "btn-ghost btn-sm", ' aria-label="Play the explosion test sound"')}${button("Full", "ping", "full", "btn-ghost btn-sm", ' aria-label="Play the full-range test sound"')}</div></div>`;
  const effects = `<div class="card"><h3 class="card-title">Windows effects</h3>
${switchCtl(!!fx.loudness, "audioFx", "loudness", "Loudness equalisation")}${switchCtl(!!fx.sonic, "audioFx", "sonic", "Windows Sonic")}${switchCtl(!!fx.raw, "audioFx", "raw", "Raw mode", "All enhancements off")}${switchCtl(duckOn(fx), "audioFx", "duck", "Lower other sounds during calls", duckText(fx))}</div>`;
  const engine = `<div class="card"><h3 class="card-title">Mix engine</h3>
<p class="muted">${esc(fx.note || "Equalizer APO status not read yet.")}</p>
<div class="chips"><span class="tag ${fx.apo ? "tag-good" : ""}">${fx.apo ? "APO installed" : "APO missing"}</span><span class="tag ${fx.hook ? "tag-good" : ""}">${fx.hook ? "Hooked" : "Not hooked"}</span>${fx.art ? `<span class="tag tag-warn">Other EQ stack</span>` : ""}</div>
<div class="btn-row">${goButton("Read devices", "audioRefresh")}${fx.art ? "" : fx.apo ? goButton("Open device selector", "deviceSelector", "btn-ghost") : goButton("Install mix engine", "installApo", "btn-primary")}${goButton("Official page", "openApo")}${button(fx.abDry ? "A/B: back to the mix" : "A/B: hear it dry", "go", "audioAb", "btn-ghost", ` aria-pressed="${!!fx.abDry}"`)}</div></div>`;
  const devices = `<div class="card"><h3 class="card-title">Devices</h3>${deviceSelectors(S)}<div class="btn-row">${button("Apply devices", "go", "setAudio", "btn-ghost")}</div></div>`;
  const profiles = `<div class="card"><h3 class="card-title">Profiles</h3>
<div class="form-row">${textInput("profName", S, "Untitled", "Profile name")}${button("Save current", "go", "audioSave", "btn-primary")}</div>
<div class="form-row">${textInput("shareCode", S, "RGWA1-…", "Share code")}${button("Import", "go", "audioImport", "btn-ghost")}</div>
${(fx.profiles || []).length ? `<div class="table">${fx.profiles.map(profileRow).join("")}</div>` : empty("No saved profiles", "", "audio")}
${fx.share ? `<p class="muted small">Last share code: <span class="mono">${esc(fx.share)}</span></p>` : ""}</div>`;
  return [
    pageHead("Audio", `Playing: ${playingText(fx, strip)}${fx.admin === false ? " · styles need admin" : ""}`),
    section("Game", gameStrip, { sub: `${AUDIO_GAMES.length} built-in games, plus the games you installed or added.` }),
    desk,
    grid([effects, engine], "grid-2"),
    grid([devices, profiles], "grid-2"),
  ].join("");
}
