// Audio: the mix desk for headsets, Windows effects, devices and profiles.
import { esc } from "../util.mjs";
import { AUDIO_GAMES, SLIDERS, STYLES, TARGETS, mixFor, audioStrip, duckOn, duckText, currentAudioGame } from "../audio.mjs";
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

function slider(s, value) {
  return `<div class="slider"><div class="slider-head"><label for="eq-${s.id}">${esc(s.label)}</label><output class="mono" data-out="${s.id}">${esc(fmt(value, s.step))}</output></div>
<input type="range" id="eq-${s.id}" min="${s.min}" max="${s.max}" step="${s.step}" value="${esc(value)}" data-act="eq" data-arg="${s.id}"></div>`;
}

function profileRow(p) {
  return `<div class="row profile"><span class="grow"><span class="row-title">${esc(p.name)}</span><span class="row-sub mono ellipsis">${esc(p.game)} · ${esc(p.style)} · ${esc(p.code)}</span></span>
${button("Load", "profile", "audioLoad:" + p.id, "btn-ghost btn-sm")}${button("Copy", "profile", "audioShare:" + p.id, "btn-ghost btn-sm")}${button("Delete", "profile", "audioDel:" + p.id, "btn-ghost btn-sm btn-danger")}</div>`;
}

export function audioPage(S) {
  const fx = S.audioFx;
  const strip = audioStrip(S.installed);
  const game = currentAudioGame(S, strip);
  const mix = mixFor(game, S.eq[game], fx);
  const gameStrip = `<div class="strip" role="listbox" aria-label="Game">${strip
    .map((g) => `<span class="strip-item${g.id === game ? " on" : ""}"><button class="strip-btn" role="option" aria-selected="${g.id === game}" data-act="audioGame" data-arg="${esc(g.id)}">${esc(g.name)}</button>${g.custom ? `<button class="strip-x" aria-label="Remove ${esc(g.name)}" data-act="delGame" data-arg="${esc(g.id)}">✕</button>` : ""}</span>`)
    .join("")}</div>`;
  const styles = `<div class="styles">${STYLES.map((s) => `<button class="style-card${s.id === mix.style ? " on" : ""}" data-act="audioStyle" data-arg="${s.id}"><span class="style-name">${esc(s.name)}</span><span class="style-tip">${esc(s.tip)}</span></button>`).join("")}</div>`;
  const sliders = `<div class="sliders">${SLIDERS.map((s) => slider(s, mix[s.id])).join("")}</div>`;
  const target = `<div class="seg" role="radiogroup" aria-label="Target">${TARGETS.map((t, i) => `<button class="seg-btn${Number(mix.target) === i ? " on" : ""}" role="radio" aria-checked="${Number(mix.target) === i}" data-act="eqTarget" data-arg="${i}">${t}</button>`).join("")}</div>`;
  const desk = `<div class="card desk">
<div class="desk-top"><div><div class="metric-label">Mix for</div><div class="desk-game">${esc((strip.find((g) => g.id === game) || {}).name || game)}</div><p class="muted small">${esc(TIPS[game] || "Pick a style, then fine-tune the sliders.")}</p></div>
<div class="btn-row">${goButton("Apply style", "audioPreset")}${goButton("Apply", "audioCustom", "btn-primary")}</div></div>
${styles}${sliders}
<div class="desk-switches">${switchCtl(!!Number(mix.auto), "eqFlag", "auto", "Auto preamp", "Computes headroom from the mix")}${switchCtl(!!Number(mix.lock), "eqFlag", "lock", "This headset only", "Applies the chain to one device")}
<div class="switch-row"><div class="switch-text"><div class="switch-label">Target</div><div class="switch-sub">Overall tilt</div></div>${target}</div></div>
<div class="btn-row"><span class="muted small">Test ping:</span>${button("Steps", "ping", "steps", "btn-ghost btn-sm")}${button("Boom", "ping", "boom", "btn-ghost btn-sm")}${button("Full", "ping", "full", "btn-ghost btn-sm")}</div></div>`;
  const effects = `<div class="card"><h3 class="card-title">Windows effects</h3>
${switchCtl(!!fx.loudness, "audioFx", "loudness", "Loudness equalisation")}${switchCtl(!!fx.sonic, "audioFx", "sonic", "Windows Sonic")}${switchCtl(!!fx.raw, "audioFx", "raw", "Raw mode", "All enhancements off")}${switchCtl(duckOn(fx), "audioFx", "duck", "Lower other sounds during calls", duckText(fx))}</div>`;
  const engine = `<div class="card"><h3 class="card-title">Mix engine</h3>
<p class="muted">${esc(fx.note || "Equalizer APO status not read yet.")}</p>
<div class="chips"><span class="tag ${fx.apo ? "tag-good" : ""}">${fx.apo ? "APO installed" : "APO missing"}</span><span class="tag ${fx.hook ? "tag-good" : ""}">${fx.hook ? "Hooked" : "Not hooked"}</span>${fx.art ? `<span class="tag tag-warn">Other EQ stack</span>` : ""}</div>
<div class="btn-row">${goButton("Read devices", "audioRefresh")}${fx.art ? "" : fx.apo ? goButton("Open device selector", "deviceSelector", "btn-ghost") : goButton("Install mix engine", "installApo", "btn-primary")}${goButton("Official page", "openApo")}${goButton("A/B", "audioAb")}</div></div>`;
  const devices = `<div class="card"><h3 class="card-title">Devices</h3>${deviceSelectors(S)}<div class="btn-row">${button("Apply devices", "go", "setAudio", "btn-ghost")}</div></div>`;
  const profiles = `<div class="card"><h3 class="card-title">Profiles</h3>
<div class="form-row">${textInput("profName", S, "Untitled", "Profile name")}${button("Save current", "go", "audioSave", "btn-primary")}</div>
<div class="form-row">${textInput("shareCode", S, "RGWA1-…", "Share code")}${button("Import", "go", "audioImport", "btn-ghost")}</div>
${(fx.profiles || []).length ? `<div class="table">${fx.profiles.map(profileRow).join("")}</div>` : empty("No saved profiles", "", "audio")}
${fx.share ? `<p class="muted small">Last share code: <span class="mono">${esc(fx.share)}</span></p>` : ""}</div>`;
  return [
    pageHead("Audio", `Current preset: ${fx.preset || "reset"} · style ${fx.style || "off"}${fx.admin === false ? " · presets need admin" : ""}`),
    section("Game", gameStrip, { sub: `${AUDIO_GAMES.length} built-in games, plus the games you installed or added.` }),
    desk,
    grid([effects, engine], "grid-2"),
    grid([devices, profiles], "grid-2"),
  ].join("");
}
