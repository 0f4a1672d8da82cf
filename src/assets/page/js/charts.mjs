// Small line charts with their axes and values: the RAM history on Home and the health week on Edge.
import { esc } from "./util.mjs";

const W = 260, H = 92, LEFT = 34, RIGHT = 6, TOP = 8, BOTTOM = 18;

// Whole-number axis ends that hold every value: 0 up, and at least `max` unless values go above it.
export function axisRange(values, { min = 0, max = 100 } = {}) {
  const seen = values.filter((v) => Number.isFinite(v));
  const hi = Math.max(max, ...seen);
  const step = hi > 100 ? 50 : hi > 20 ? 10 : 5;
  return { lo: Math.min(min, ...seen), hi: Math.ceil(hi / step) * step };
}

// The drawn runs of a series: consecutive readings, broken where a reading is missing (null).
export function runsOf(values) {
  const runs = [];
  let run = [];
  values.forEach((v, i) => {
    if (Number.isFinite(v)) run.push([i, v]);
    else if (run.length) runs.push(run), (run = []);
  });
  if (run.length) runs.push(run);
  return runs;
}

// A line chart as SVG: y axis with its ends and unit, x axis with `from` and `to`, the latest
// value, and a text alternative. Missing readings (null) are gaps, never zeros.
// opts: { label, unit, min, max, from, to, tone, id }
export function lineChart(values, opts = {}) {
  const { label = "", unit = "", from = "", to = "now", tone = "accent", id = "" } = opts;
  const { lo, hi } = axisRange(values, opts);
  const n = Math.max(values.length, 2);
  const x = (i) => LEFT + ((W - LEFT - RIGHT) * i) / (n - 1);
  const y = (v) => TOP + ((hi - v) / (hi - lo || 1)) * (H - TOP - BOTTOM);
  const runs = runsOf(values);
  const lines = runs
    .map((r) => (r.length === 1 ? `<circle cx="${x(r[0][0]).toFixed(1)}" cy="${y(r[0][1]).toFixed(1)}" r="2.2" class="chart-dot"/>` : `<polyline class="chart-line" points="${r.map(([i, v]) => `${x(i).toFixed(1)},${y(v).toFixed(1)}`).join(" ")}"/>`))
    .join("");
  const seen = values.filter((v) => Number.isFinite(v));
  const last = seen.length ? seen[seen.length - 1] : null;
  const fmt = (v) => `${Math.round(v)}${unit}`;
  const say = seen.length
    ? `${label}: latest ${fmt(last)}, lowest ${fmt(Math.min(...seen))}, highest ${fmt(Math.max(...seen))}${seen.length < values.length ? `, ${values.length - seen.length} readings missing` : ""}`
    : `${label}: no readings yet`;
  const mid = (lo + hi) / 2;
  const axis = [hi, mid, lo]
    .map((v) => `<line class="chart-grid" x1="${LEFT}" x2="${W - RIGHT}" y1="${y(v).toFixed(1)}" y2="${y(v).toFixed(1)}"/><text class="chart-axis" x="${LEFT - 4}" y="${(y(v) + 3).toFixed(1)}" text-anchor="end">${esc(fmt(v))}</text>`)
    .join("");
  const xs = `<text class="chart-axis" x="${LEFT}" y="${H - 4}">${esc(from)}</text><text class="chart-axis" x="${W - RIGHT}" y="${H - 4}" text-anchor="end">${esc(to)}</text>`;
  return `<figure class="chart chart-${esc(tone)}"${id ? ` id="${esc(id)}"` : ""}><figcaption class="chart-head"><span class="metric-label">${esc(label)}</span><span class="chart-last mono">${last === null ? "—" : esc(fmt(last))}</span></figcaption>
<svg class="chart-svg" viewBox="0 0 ${W} ${H}" role="img" aria-label="${esc(say)}">${axis}${xs}${lines}</svg></figure>`;
}

// "40 s ago", "12 min ago", "3 h ago", "6 d ago": how far back a chart starts.
export function agoText(seconds) {
  const s = Math.max(0, Math.round(Number(seconds) || 0));
  if (s < 90) return `${s} s ago`;
  if (s < 90 * 60) return `${Math.round(s / 60)} min ago`;
  if (s < 36 * 3600) return `${Math.round(s / 3600)} h ago`;
  return `${Math.round(s / 86400)} d ago`;
}
