// The mix desk's values per game, the packed mix, the profile fields and the game strip.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mixFor, packMix, profileFields, audioStrip, defaultStyle, currentMix, chosenDevice, duckOn, duckText } from "../../../src/assets/page/js/audio.mjs";
import { createState } from "../../../src/assets/page/js/state.mjs";

test("a game's mix starts from its style, with the bf, cs2 and ducking defaults", () => {
  const cases = [
    // Ducking goes back as Windows has it now (-1 while not read yet), never from a saved mix.
    ["cod", undefined, {}, "RGWEQ2|cod|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|-1|0"],
    ["val", undefined, { duck: 1 }, "RGWEQ2|val|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|1|0"],
    ["val", undefined, { duck: 0 }, "RGWEQ2|val|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|0|0"],
    ["val", { style: "steps", duck: 1 }, { duck: 2 }, "RGWEQ2|val|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|2|0"],
    ["bf", undefined, { duck: 3 }, "RGWEQ2|bf|balanced|60|4|0|5|1.1|1|-1|6|-4|0|1|1|1|0|3|0"],
    ["cs2", undefined, { duck: 3 }, "RGWEQ2|cs2|off|20|0|0|0|0.7|0|0|0|0|0|0|0|0|1|3|0"],
    ["mc", { style: "night" }, { duck: 3 }, "RGWEQ2|mc|night|70|5|-1|5|1.2|4|-4|0|-5|2|1|1|0|0|3|0"],
    ["fn", { style: "stream", hpf: 95, q: 2.05, lock: 1, sonic: 1 }, { duck: 3 }, "RGWEQ2|fn|stream|95|1|1|2|2.05|0|0|0|-2|0|1|0|1|0|3|1"],
    ["bf", { style: "steps" }, { duck: 3 }, "RGWEQ2|bf|steps|80|7|-1|8|1.35|2|-2|12|-7|0|1|1|0|0|3|0"],
  ];
  for (const [game, saved, fx, want] of cases) assert.equal(packMix(mixFor(game, saved, fx)), want, `${game} ${JSON.stringify(saved)}`);
});

test("default styles per game", () => {
  const cases = { cs2: "off", bf: "balanced", gta: "balanced", mc: "balanced", cod: "steps", val: "steps", usr_x: "steps" };
  for (const [game, style] of Object.entries(cases)) assert.equal(defaultStyle(game), style, game);
});

test("profile fields: game|style|loudness|sonic|raw|ducking (1 on, 2 off)", () => {
  const cases = [
    [{ loudness: true, sonic: false, raw: false, duck: 3 }, "cod|steps|1|0|0|2"],
    [{ loudness: false, sonic: true, raw: true, duck: 1 }, "cod|steps|0|1|1|1"],
    [{ duck: 0 }, "cod|steps|0|0|0|1"],
    [{ duck: 2 }, "cod|steps|0|0|0|1"],
    [{}, "cod|steps|0|0|0|2"],
  ];
  for (const [fx, want] of cases) assert.equal(profileFields("cod", "steps", fx), want, JSON.stringify(fx));
});

test("the game strip lists installed games only when neither id nor name matches a built-in audio game", () => {
  const strip = audioStrip([
    { id: "val", name: "VALORANT" },
    { id: "st578080", name: "fortnite" },
    { id: "ep_fortnitex", name: "Call Of Duty" },
    { id: "st1172620", name: "Sea of Thieves" },
    { id: "usr_trackmania", name: "Trackmania" },
    { id: "usr_trackmania", name: "Trackmania again" },
    { id: "", name: "No id" },
  ]);
  const extra = strip.filter((g) => !g.builtIn);
  assert.equal(strip.length - extra.length, 12);
  assert.deepEqual(extra.map((g) => [g.id, !!g.custom]), [["st1172620", false], ["usr_trackmania", true]]);
});

test("the desk follows the chosen game, else the native mix's game; devices default to the default endpoint", () => {
  const S = createState(0);
  S.audioFx = { game: "val", duck: 1 };
  assert.equal(currentMix(S).game, "val");
  S.audioGame = "mc";
  assert.equal(currentMix(S).style, "balanced");
  S.audioGame = "not-in-strip";
  assert.equal(currentMix(S).game, "val");
  S.edge.audio = [{ id: "a", rec: false, def: false }, { id: "b", rec: false, def: true }, { id: "m", rec: true, def: false }];
  assert.equal(chosenDevice(S, false), "b");
  assert.equal(chosenDevice(S, true), "m");
  S.devPlay = "a";
  S.devMic = "gone";
  assert.equal(chosenDevice(S, false), "a");
  assert.equal(chosenDevice(S, true), "m");
});

test("the ducking switch shows Windows' own value: on for 0, 1 and 2, off for 3", () => {
  const cases = [
    [0, true, "Mutes other sounds"],
    [1, true, "Lowers others by 80%"],
    [2, true, "Lowers others by 50%"],
    [3, false, "Leaves other sounds alone"],
    [undefined, false, "Not read yet"],
    [7, false, "Not read yet"],
  ];
  for (const [duck, on, text] of cases) {
    assert.equal(duckOn({ duck }), on, String(duck));
    assert.equal(duckText({ duck }), text, String(duck));
  }
});
