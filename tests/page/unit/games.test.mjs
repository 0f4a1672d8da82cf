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
