// Games: the installed library with auto-tune switches, adding games, and the built-in presets.
import { esc } from "../util.mjs";
import { assetUrl } from "../bridge.mjs";
import { PRESET_GAMES, tuneSteps, posterHue, coverCandidates, isCustomGame, filterGames, GAME_SEARCH_FROM } from "../games.mjs";
import { pageHead, section, goButton, grid, empty, textInput, button } from "../widgets.mjs";

// Cover art: the first image, the rest as fallbacks, and the coloured poster underneath.
export function coverArt(game, cls = "") {
  const srcs = coverCandidates(game).map(assetUrl);
  const img = srcs.length ? `<img src="${esc(srcs[0])}" data-srcs="${esc(srcs.slice(1).join("|"))}" alt="" loading="lazy" draggable="false">` : "";
  return `<div class="cover ${cls}" style="--hue:${posterHue(game.name)}"><span class="poster-name">${esc(game.name)}</span>${img}</div>`;
}

function installedCard(S, g) {
  const on = !!S.tunes[g.id];
  return `<div class="card game">${coverArt(g)}
<div class="game-body"><div class="game-name ellipsis" title="${esc(g.name)}">${esc(g.name)}</div>
<div class="game-path mono ellipsis" title="${esc(g.path)}">${esc(g.path || "—")}</div>
<div class="switch-row compact"><div class="switch-text"><div class="switch-label">${on ? "On — auto when game launches" : "Off"}</div></div>
<button class="switch${on ? " on" : ""}" role="switch" aria-checked="${on}" aria-label="Auto-tune ${esc(g.name)}" data-act="autoTune" data-arg="${esc(g.id)}"><span class="knob"></span></button></div>
${isCustomGame(g) ? `<div class="btn-row">${button("Remove", "delGame", g.id, "btn-ghost btn-sm")}</div>` : ""}</div></div>`;
}

function presetCard(g) {
  return `<div class="card game preset">${coverArt(g, "cover-sm")}
<div class="game-body"><div class="game-name">${esc(g.name)}</div>
<ul class="steps">${tuneSteps(g.id).map((s) => `<li>${esc(s)}</li>`).join("")}</ul>
<div class="btn-row">${button("Tune now", "tuneGame", g.id, "btn-ghost btn-sm")}</div></div></div>`;
}

export function gamesPage(S) {
  const running = S.edge.matchName
    ? `<div class="banner banner-live" role="status"><span class="pulse"></span>Now playing: <b>${esc(S.edge.matchName)}</b>${S.edge.matchRam ? ` · ${esc(S.edge.matchRam)}` : ""}</div>`
    : "";
  const add = `<div class="card add-game"><div class="form-row">
${textInput("addName", S, "Game name", "Name")}
${textInput("addFolder", S, "C:\\Games\\MyGame (optional)", "Folder")}
<button class="btn btn-primary" data-act="go" data-arg="addGame">Add game</button></div></div>`;
  const query = S.form.gameFilter ?? "";
  const shown = filterGames(S.installed, query);
  // A long library is searched rather than scrolled through.
  const search = S.installed.length > GAME_SEARCH_FROM
    ? `<div class="form-row"><input type="search" class="input" id="gameFilter" data-act="gameFilter" value="${esc(query)}" placeholder="Search your ${S.installed.length} games" aria-label="Search your games" autocomplete="off" spellcheck="false"></div>`
    : "";
  const installed = !S.installed.length
    ? `<div class="card">${empty("No games found yet", `<button class="btn btn-primary" data-act="go" data-arg="scanGames">Scan for games</button>`, "games")}</div>`
    : search + (shown.length ? grid(shown.map((g) => installedCard(S, g)), "grid-games") : `<div class="card">${empty("No game matches", "", "games")}</div>`);
  return [
    pageHead("Games", "Auto-tune applies the game's tune when it launches. Rollback is on Edge.", goButton("Scan for games", "scanGames", "btn-primary")),
    running,
    section("Installed", installed),
    section("Add a game", add, { sub: "Games you add show here and on the Audio page." }),
    section("All presets", grid(PRESET_GAMES.map(presetCard), "grid-games")),
  ].join("");
}
