// Shell texts: every language translates every key; lookups fall back to English, then the key.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LANGS, TEXTS, translate } from "../../../src/assets/page/js/i18n.mjs";

test("each of the eight languages has a non-empty text for every English key", () => {
  assert.deepEqual(LANGS.map((l) => l.id), ["en", "es", "fr", "de", "it", "pt", "nl", "pl"]);
  const keys = Object.keys(TEXTS.en);
  for (const { id } of LANGS) {
    assert.deepEqual(Object.keys(TEXTS[id]).sort(), [...keys].sort(), `${id} has exactly the English keys`);
    for (const k of keys) assert.ok(String(TEXTS[id][k]).trim(), `${id}.${k}`);
  }
});

test("lookup order: the language, English, the key itself", () => {
  assert.equal(translate("de", "navSet"), "Einstellungen");
  assert.equal(translate("xx", "navSet"), "Settings");
  assert.equal(translate("de", "noSuchKey"), "noSuchKey");
  assert.equal(translate("en", "navDp"), "Discord Protection");
});
