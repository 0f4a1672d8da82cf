// Every theme keeps text readable; theme and background choices follow each other.
import { test } from "node:test";
import assert from "node:assert/strict";
import { THEMES, themeVars, contrast, backgroundAfterTheme, holidayOf, readableOn, onColor } from "../../../src/assets/page/js/themes.mjs";

test("readable contrast on every theme, with its own accent and with odd custom accents", () => {
  for (const t of THEMES) {
    for (const accent of ["", "#ffff00", "#0000ff", "#808080", "#ff7a18"]) {
      const v = themeVars(t.id, accent);
      const where = `${t.id} accent ${accent || "theme"}`;
      for (const bg of ["--bg", "--surface", "--raised"]) {
        assert.ok(contrast(v["--text"], v[bg]) >= 7, `text on ${bg}, ${where}`);
        assert.ok(contrast(v["--muted"], v[bg]) >= 4.5, `muted on ${bg}, ${where}`);
        for (const tone of ["--good", "--warn", "--bad"]) assert.ok(contrast(v[tone], v[bg]) >= 4.5, `${tone} on ${bg}, ${where}`);
      }
      assert.ok(contrast(v["--accent-text"], v["--raised"]) >= 4.5, `accent text, ${where}`);
      assert.ok(contrast(v["--accent-text"], v["--accent-soft"]) >= 4.5, `accent text on the soft accent, ${where}`);
      assert.ok(contrast(v["--on-accent"], v["--accent"]) >= 4.5, `text on the accent, ${where}`);
      assert.ok(contrast(v["--text"], v["--accent-soft"]) >= 7, `text on the soft accent, ${where}`);
    }
  }
});

test("themes carry the listed accents and backgrounds", () => {
  const v = themeVars("oled", "");
  assert.equal(v["--accent"], "#ff2a2a");
  assert.equal(v["--bg"], "#000000");
  assert.equal(themeVars("halloween", "")["--good"], "#8fe08a");
  assert.equal(themeVars("halloween", "")["--warn"], "#ffc14d");
  assert.equal(themeVars("ice", "#12AB34")["--accent"], "#12ab34");
  assert.equal(themeVars("ice", "nonsense")["--accent"], "#3db4ff");
  assert.equal(themeVars("no-such-theme", "")["--accent"], "#e11d2e");
});

test("a holiday theme brings its background; leaving it resets a holiday background", () => {
  const cases = [
    ["christmas", "grid", "xmas"],
    ["patrick", "off", "clover"],
    ["carbon", "spooky", "off"],
    ["carbon", "aurora", "aurora"],
    ["violet", "custom", "custom"],
  ];
  for (const [theme, bg, want] of cases) assert.equal(backgroundAfterTheme(theme, bg), want, `${theme} from ${bg}`);
  assert.equal(holidayOf("ice", "hearts"), "valentine");
  assert.equal(holidayOf("newyear", "off"), "newyear");
  assert.equal(holidayOf("ice", "grid"), "");
});

test("colour helpers", () => {
  assert.equal(onColor("#d0d4dc"), "#0b0b0f");
  assert.equal(onColor("#1a237e"), "#ffffff");
  assert.equal(readableOn("#ffffff", "#000000"), "#ffffff");
  assert.ok(contrast(readableOn("#e11d2e", "#1a1a23"), "#1a1a23") >= 4.5);
});
