// Layout faults the eye catches and layoutProblems does not: cards that touch or overlap, cards
// stretched far past what they hold, short labels cut to an ellipsis, a navigation that scrolls
// with no cue, and fold buttons too small to hit or without a name.
export function cardProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const visible = (el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
    };
    const describe = (el) => `${el.tagName.toLowerCase()}.${[...el.classList].join(".")} "${(el.textContent || "").trim().replace(/\s+/g, " ").slice(0, 30)}"`;
    const cards = [...document.querySelectorAll("#main .card")].filter(visible);
    const rects = cards.map((c) => c.getBoundingClientRect());
    const MIN_GAP = 6;
    for (let i = 0; i < cards.length; i++) {
      for (let j = i + 1; j < cards.length; j++) {
        if (cards[i].contains(cards[j]) || cards[j].contains(cards[i])) continue;
        const a = rects[i], b = rects[j];
        const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 1 && h > 1) problems.push(`cards overlap: ${describe(cards[i])} and ${describe(cards[j])}`);
        else if (w > 1 && -h < MIN_GAP) problems.push(`cards touch (${Math.round(-h)} px apart, above and below): ${describe(cards[i])} and ${describe(cards[j])}`);
        else if (h > 1 && -w < MIN_GAP) problems.push(`cards touch (${Math.round(-w)} px apart, side by side): ${describe(cards[i])} and ${describe(cards[j])}`);
      }
    }
    // A card much taller than what it holds, when nothing beside it in its row is as tall.
    for (let i = 0; i < cards.length; i++) {
      const c = cards[i], r = rects[i];
      const kids = [...c.children].filter(visible).map((k) => k.getBoundingClientRect());
      if (!kids.length) continue;
      const used = Math.max(...kids.map((k) => k.bottom)) - Math.min(...kids.map((k) => k.top));
      const empty = r.height - used;
      if (empty > 240 && r.height > 2 * used) problems.push(`card stretched to ${Math.round(r.height)} px with ${Math.round(empty)} px empty: ${describe(c)}`);
    }
    // Short names cut to an ellipsis: there was room to make, not text to shorten.
    for (const el of document.querySelectorAll("#app *")) {
      if (!visible(el) || getComputedStyle(el).textOverflow !== "ellipsis") continue;
      const text = (el.textContent || "").trim();
      if (text && text.length <= 16 && el.scrollWidth > el.clientWidth + 1) problems.push(`short text cut to an ellipsis: ${describe(el)}`);
    }
    // A navigation that scrolls shows that it does.
    const nav = document.querySelector(".nav-scroll");
    if (nav && visible(nav) && nav.scrollHeight > nav.clientHeight + 1 && nav.scrollTop + nav.clientHeight < nav.scrollHeight - 1) {
      const cue = document.querySelector(".nav-cue");
      if (!cue || !visible(cue)) problems.push("the navigation scrolls with no cue that more is below");
    }
    // Fold buttons: a name, and at least 24 px to hit.
    for (const b of document.querySelectorAll(".nav-title")) {
      if (!visible(b)) continue;
      const r = b.getBoundingClientRect();
      const name = (b.getAttribute("aria-label") || b.textContent || "").trim();
      if (!name || getComputedStyle(b.querySelector("span") || b).display === "none" && !b.getAttribute("aria-label")) problems.push(`fold button without a name: ${describe(b)}`);
      if (r.height < 24 || r.width < 24) problems.push(`fold button ${Math.round(r.width)}×${Math.round(r.height)} px: ${describe(b)}`);
    }
    return problems;
  });
}
