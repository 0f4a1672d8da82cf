// Help: the community server card, the account link, and how to use the tool.
import { esc, initials } from "../util.mjs";
import { pageHead, button, goButton } from "../widgets.mjs";

export const FALLBACK_INVITE = "https://discord.gg/quillhaven";

// People shown from the server card: names of 2 to 32 characters with a letter or digit.
export function visiblePeople(people) {
  return (people || []).filter((p) => {
    const n = [...String(p?.name ?? "")];
    return n.length >= 2 && n.length <= 32 && /[\p{L}\p{N}]/u.test(p.name);
  });
}

function discordCard(d) {
  const name = d.name || "Quillhaven";
  const people = visiblePeople(d.people);
  const list = people.length
    ? `<div class="people">${people.slice(0, 12).map((p) => `<span class="person"><span class="avatar">${p.avatar ? `<img src="${esc(p.avatar)}" alt="" loading="lazy">` : esc(initials(p.name))}</span><span class="ellipsis">${esc(p.name)}</span><span class="presence presence-${esc(p.status || "online")}"></span></span>`).join("")}</div>${people.length > 12 ? `<p class="muted small">+${people.length - 12} more online</p>` : ""}`
    : `<p class="muted">${d.ok ? "Nobody online in the widget right now." : "Loading members…"}</p>`;
  return `<div class="card discord">
<div class="discord-banner"${d.banner ? ` style="background-image:url('${esc(d.banner)}')"` : ""}></div>
<div class="discord-head"><span class="server-icon">${d.icon ? `<img src="${esc(d.icon)}" alt="">` : esc(initials(name))}</span>
<div><h2 class="card-title">${esc(name)}</h2><div class="muted small"><span class="presence presence-online"></span> ${esc(d.online ?? 0)} online · ${esc(d.members ?? 0)} members</div></div></div>
${d.desc ? `<p>${esc(d.desc)}</p>` : ""}
${list}
<div class="btn-row">${goButton("Join Discord", "joinDiscord", "btn-primary")}${button("Copy invite", "copyInvite", "", "btn-ghost")}${button("Refresh", "go", "refreshDiscord", "btn-ghost")}</div></div>`;
}

function linkCard(d) {
  if (d.linked) {
    return `<div class="card"><h2 class="card-title">Your Discord</h2>
<div class="linked"><span class="avatar avatar-lg">${d.linkAvatar ? `<img src="${esc(d.linkAvatar)}" alt="">` : esc(initials(d.linkName))}</span><div><div class="row-title">${esc(d.linkName)}</div><div class="muted small mono">${esc(d.linkId)}</div></div><span class="tag tag-good">RGW User role</span></div>
<div class="btn-row">${goButton("Unlink this PC", "unlinkDiscord")}</div></div>`;
  }
  if (d.linkWaiting) {
    return `<div class="card link-waiting"><h2 class="card-title">Finish in your browser</h2><p class="muted">Sign in to Discord in the browser window that opened and allow the link. The rest of the tool keeps working meanwhile.</p>
<div class="btn-row">${goButton("Cancel", "cancelLinkDiscord")}</div></div>`;
  }
  return `<div class="card"><h2 class="card-title">Link your Discord</h2><p class="muted">Linking joins you to the server and gives you the RGW User role.</p>
${d.linkReady ? "" : `<p class="note">The link needs a bot token: put it into <span class="mono">${esc(d.linkConfig || "discord.json")}</span> (steps in DISCORD-LINK.txt beside it).</p>`}
<div class="btn-row">${goButton("Link Discord", "linkDiscord", "btn-primary")}</div></div>`;
}

export function helpPage(S) {
  const d = S.discord || {};
  const using = `<div class="card"><h2 class="card-title">Using the tool</h2><ol class="steps">
<li>Start on Home: Quick Optimize is safe to run any time.</li>
<li>Before a big clean, make a restore point on Repair.</li>
<li>Clean files go to a quarantine first; Restore quarantine brings the last session back.</li>
<li>On Games, switch on auto-tune for the games you play.</li>
<li>Before a ranked match, open Edge and press “I'm about to queue”.</li>
<li>Every result shows in Activity: green is ok, red failed.</li></ol></div>`;
  const keys = `<div class="card"><h2 class="card-title">Shortcuts</h2><ul class="shortcuts">
<li><kbd>Ctrl+K</kbd> — command palette</li>
<li><kbd>Ctrl+Shift+Q</kbd> — Pre-queue (works from the tray)</li>
<li><kbd>Close / X</kbd> — tray. Right-click tray to exit.</li></ul></div>`;
  return [
    pageHead("Help", "The community, your account link, and how to get the most out of Rigwarden."),
    `<div class="grid grid-2">${discordCard(d)}${linkCard(d)}</div>`,
    `<div class="grid grid-2">${using}${keys}</div>`,
  ].join("");
}
