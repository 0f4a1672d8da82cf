/* Discord Protection tab (placeholder until the protection tab lands): registers the
   tab object the main page mounts, and draws a "coming soon" card into its host. */
(function () {
  "use strict";
  if (!window.__RGW_DP_EMBED) return;

  function mount(host) {
    if (!host) return;
    window.__RGW_DP_HOST = host;
    host.classList.add("dp-root");
    host.innerHTML =
      '<div class="dp-soon">' +
      '<div class="dp-soon-badge">NEW</div>' +
      '<h1 class="dp-soon-title">Discord Protection</h1>' +
      '<p class="dp-soon-text">Checks Discord for token stealers, watches it while you play, and repairs it when something changed it.</p>' +
      '<p class="dp-soon-state">coming soon</p>' +
      "</div>";
  }

  window.RGWDiscordProtect = {
    mount: mount,
    onMessage: function () {},
    EMBED: true,
  };
})();
