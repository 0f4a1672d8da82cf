// Poster colours and cover fallbacks of the games page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { posterHue, coverCandidates } from "../../../src/assets/page/js/games.mjs";

test("poster hue: h = h * 33 + code over the name, unsigned 32-bit, mod 360", () => {
  const cases = [["", 341], ["Fortnite", 8], ["Sea of Thieves", 115], ["Trackmania", 352], ["Ünïcødé", 222]];
  for (const [name, hue] of cases) assert.equal(posterHue(name), hue, name);
});

test("cover candidates: the cover, store header variants, then the icon", () => {
  const header = "https://cdn.example/steam/apps/1172620/header.jpg";
  const cases = [
    [{ cover: header, icon: "" }, [header, "https://cdn.example/steam/apps/1172620/capsule_616x353.jpg", "https://cdn.example/steam/apps/1172620/library_hero.jpg"]],
    [{ cover: "covers/fn.jpg", icon: "icons/fn.png" }, ["covers/fn.jpg", "icons/fn.png"]],
    [{ cover: "", icon: "" }, []],
    [{}, []],
  ];
  for (const [game, want] of cases) assert.deepEqual(coverCandidates(game), want, JSON.stringify(game));
});

test("the games search keeps the names holding the query, ignoring case", async () => {
  const { filterGames } = await import("../../../src/assets/page/js/games.mjs");
  const list = [{ name: "Halo 2" }, { name: "Halo: 2" }, { name: "Мор (Утопия)" }, { name: "Valheim" }];
  const cases = [["", 4], ["  ", 4], ["halo", 2], ["HALO:", 1], ["мор", 1], ["x", 0]];
  for (const [q, n] of cases) assert.equal(filterGames(list, q).length, n, q);
});

test("every installed game gets a card, past 48, and a long list a search box", async () => {
  const { gamesPage } = await import("../../../src/assets/page/js/pages/games.mjs");
  const installed = Array.from({ length: 60 }, (_, i) => ({ id: `st${i}`, name: `Game ${i}`, cover: "", icon: "", path: `C:\\G\\${i}` }));
  installed.push({ id: "usr_mymodlauncher", name: "My Mod Launcher", cover: "", icon: "", path: "custom:My Mod Launcher" });
  const S = { installed, tunes: {}, form: {}, edge: {} };
  const cards = (html) => (html.match(/class="card game"/g) || []).length;
  const all = gamesPage(S);
  assert.equal(cards(all), 61);
  assert.match(all, /id="gameFilter"/);
  assert.match(all, /My Mod Launcher/);
  S.form.gameFilter = "mod";
  assert.equal(cards(gamesPage(S)), 1);
  S.form.gameFilter = "none such";
  assert.match(gamesPage(S), /No game matches/);
  assert.doesNotMatch(gamesPage({ ...S, installed: installed.slice(0, 3), form: {} }), /id="gameFilter"/);
});
