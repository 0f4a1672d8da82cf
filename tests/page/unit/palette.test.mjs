// The palette's search: labels, everyday words and page names; hits carry labels, never ids.
import { test } from "node:test";
import assert from "node:assert/strict";
import { paletteSearch } from "../../../src/assets/page/js/palette.mjs";
import { NAV } from "../../../src/assets/page/js/shell.mjs";
import { translate } from "../../../src/assets/page/js/i18n.mjs";

const pages = (lang) => NAV.flatMap((g) => g.items.map(([id, key]) => ({ id, label: translate(lang, key) })));
const shown = (q, lang = "en") => paletteSearch(q, pages(lang)).map((h) => `${h.kind}:${h.label}`);

test("everyday words find tools and pages: label matches first, tools before pages", () => {
  const cases = [
    ["startup", ["tool:Boot story", "page:Boost", "page:Edge"]],
    ["temp", ["tool:Clean selected files", "tool:Deep Clean", "tool:Scan", "page:Home", "page:Clean"]],
    ["fps", ["tool:Quick Optimize", "tool:Trim RAM", "tool:High performance", "tool:Game performance tune", "tool:Pre-queue ritual", "tool:Overlay radar", "tool:Close fighting overlays", "tool:Shader cache scan"]],
    ["disk", ["page:Disk", "tool:Schedule CHKDSK", "tool:Storage scan"]],
    ["Audio", ["tool:Set audio devices", "tool:Apply audio preset", "tool:Read audio device", "tool:Toggle audio FX", "page:Audio", "tool:Apply custom mix"]],
    ["  HELP ", ["page:Help"]],
    ["zzz", []],
  ];
  for (const [q, want] of cases) assert.deepEqual(shown(q), want, `query ${JSON.stringify(q)}`);
});

test("an empty query lists tools only, at most eight", () => {
  const hits = paletteSearch("", pages("en"));
  assert.equal(hits.length, 8);
  assert.ok(hits.every((h) => h.kind === "tool"));
});

test("pages are found by their name in the user's language and by their words in any", () => {
  assert.deepEqual(shown("ajustes", "es").filter((h) => h.startsWith("page:")), [`page:${translate("es", "navSet")}`]);
  assert.ok(shown("startup", "de").includes(`page:${translate("de", "navBoost")}`));
});

test("a hit's label is never a command id", () => {
  for (const q of ["dns", "cf", "q9", "dhcp", "ram", "apo"])
    for (const h of paletteSearch(q, pages("en"))) assert.doesNotMatch(h.label, /^[a-z]+[A-Z0-9]\w*$/, `${q}: ${h.label}`);
});
