// The protection's findings on the rest of the page: the nav's count, Home's card and the
// activity panel's lines, and outside names written out where they hide characters.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createState } from "../../../src/assets/page/js/state.mjs";
import { applyDpReport, dpNavBadge, protectionCard } from "../../../src/assets/page/js/pages/dp.mjs";
import { visible } from "../../../src/assets/page/js/util.mjs";
import { logLines } from "../../../src/assets/page/js/widgets.mjs";

test("the nav says NEW until a scan, then the number of open findings, and nothing once all are handled", () => {
  const S = createState(0);
  assert.match(dpNavBadge(S), />NEW</);
  const cases = [
    [{ scanned: true, open: 3, high: 1 }, /class="badge badge-bad"[^>]*>3</],
    [{ scanned: true, open: 1, high: 0 }, /class="badge badge-warn"[^>]*title="1 open finding"[^>]*>1</],
    [{ scanned: true, open: 0, high: 0 }, /^$/],
    [{ scanned: false, open: 0 }, />NEW</],
  ];
  for (const [summary, badge] of cases) {
    applyDpReport(S, summary, null);
    assert.match(dpNavBadge(S), badge, JSON.stringify(summary));
  }
});

test("Home's protection card shows the last scan's result", () => {
  const S = createState(0);
  assert.match(protectionCard(S), /data-protection="none"[\s\S]*Not scanned yet[\s\S]*Last scan: never/);
  applyDpReport(S, { scanned: true, open: 2, high: 1, lastScan: "Today 09:05", title: "2 items need a look" }, null);
  assert.match(protectionCard(S), /data-protection="bad"[\s\S]*2 items need a look[\s\S]*Last scan: Today 09:05[\s\S]*Review findings/);
  applyDpReport(S, { scanned: true, open: 0, high: 0, lastScan: "Today 09:10" }, null);
  assert.match(protectionCard(S), /data-protection="ok"[\s\S]*No known token stealers found/);
  applyDpReport(S, { scanned: true, open: 1, high: 0, lastScan: "x", title: "<img src=x onerror=alert(1)>" }, null);
  assert.doesNotMatch(protectionCard(S), /<img/);
});

test("protection outcomes are logged, and names in log lines show their invisible characters", () => {
  const S = createState(0);
  applyDpReport(S, null, { text: "Discord Protection scan: 1 item needs a look", kind: "warn" });
  assert.equal(S.logs[0].text, "Discord Protection scan: 1 item needs a look");
  assert.equal(S.logs[0].kind, "warn");
  applyDpReport(S, null, { text: "odd", kind: "<script>" });
  assert.equal(S.logs[0].kind, "inf");
  assert.equal(visible("svc\u202Egpj.exe"), "svc\\u202Egpj.exe");
  assert.equal(visible("a\u200Bb\u2066c\u2069"), "a\\u200Bb\\u2066c\\u2069");
  assert.equal(visible("Steam é д 中"), "Steam é д 中");
  assert.match(logLines([{ time: "1", kind: "ok", text: "Disabled Windows Update\u202Eexe.txt" }]), /Windows Update\\u202Eexe\.txt/);
});
