// The navigation's "More below" cue: shown while its list scrolls and its end is out of sight.
export function updateNavCue(root) {
  const nav = root?.querySelector?.(".nav");
  const list = nav?.querySelector(".nav-scroll");
  if (!list) return;
  const more = list.scrollHeight > list.clientHeight + 1 && list.scrollTop + list.clientHeight < list.scrollHeight - 1;
  nav.classList.toggle("nav-more", more);
}

// Once: the cue follows the list's scrolling and the window's size.
export function watchNavCue(doc) {
  doc.addEventListener("scroll", (e) => e.target?.classList?.contains("nav-scroll") && updateNavCue(doc), true);
  globalThis.addEventListener?.("resize", () => updateNavCue(doc));
}
