/* Discord Protection tab: the page script the main page mounts into its "dp" host element.
   It keeps its own state (S), sends the "dp…" commands, reacts to the protection events and
   draws the views: overview, scanning, results, startup & access, link checker, recovery wizard
   and quarantine.

   Safety: names, paths, publishers, task names and pasted links are chosen by whoever planted
   them. Markup is built only with the `h` template below, which escapes every value it is given
   unless the value came from `h` itself (or `raw` of a constant of this file). */
(function () {
  "use strict";
  var W = typeof window !== "undefined" ? window : globalThis;
  if (!W.__RGW_DP_EMBED) return;

  // ---- tables ---------------------------------------------------------------------------------

  var MAIN_DOMAIN = "discord.com";

  // Discord's own domains: its site, the two former application domains, invites, gifts, media,
  // the status page and the new-server shortcut.
  var OFFICIAL_DOMAINS = ["discord.com", "discordapp.com", "discordapp.net", "discord.gg", "discord.gift", "discord.media", "discordstatus.com", "discord.new"];

  // Common link shorteners: they hide where a link really goes.
  var SHORTENERS = ["bit.ly", "tinyurl.com", "t.co", "goo.gl", "ow.ly", "is.gd", "buff.ly", "rebrand.ly", "cutt.ly", "shorturl.at", "t.ly"];

  // "Try:" links: a look-alike gift link, a shortened link, an official invite, a scam-looking one.
  var SAMPLE_LINKS = ["https://dlscord.gift/claim-nitro", "https://bit.ly/3nitro-drop", "https://discord.gg/rigwarden", "https://free-nitro-airdrop.example.com/login"];

  var SCANNERS = [
    { domain: "malwarebytes.com", name: "Malwarebytes Free", text: "On-demand scanner for a second look." },
    { domain: "eset.com", name: "ESET Online Scanner", text: "One-time scan, removes itself after." },
    { domain: "emsisoft.com", name: "Emsisoft Emergency Kit", text: "Portable scanner, no install needed." },
  ];

  var CHECKS = [
    { id: "files", name: "Discord files check", desc: "Compares Discord's own files to a clean copy.", passed: "Matches the clean copy" },
    { id: "startup", name: "Startup programs review", desc: "Looks at everything that launches with Windows.", passed: "" },
    { id: "rules", name: "Known stealer rules", desc: "Matches files against known token stealer patterns.", passed: "No matches" },
    { id: "defender", name: "Windows Defender check", desc: "Reads Defender's status and recent detections.", passed: "Checked" },
  ];

  var VIEWS = [
    { id: "overview", label: "Overview" },
    { id: "startup", label: "Startup & access" },
    { id: "links", label: "Link checker" },
    { id: "quarantine", label: "Quarantine" },
    { id: "recovery", label: "Recovery wizard" },
  ];

  // How-to lines: a text, or a list of [text, bold] parts.
  var STEPS = [
    {
      title: "Clean this PC", text: "Scan and quarantine anything found before you touch any passwords.",
      warn: "If a stealer is still running, it grabs your new password too.", button: "Scan now", act: "scan",
      how: ["Run a Discord Protection scan.", "Quarantine anything it finds.", "Want a second opinion? Run one of the free scanners below too."],
    },
    {
      title: "Repair Discord", text: "Put back a clean copy of the Discord file stealers tamper with.",
      warn: "A modified Discord can keep sending your token even after the stealer is gone.", button: "Repair Discord", act: "repairAny",
      how: [
        "Repair Discord closes Discord, moves the tampered file and anything planted next to it into Quarantine, then puts the clean file back.",
        "If RGW says a Discord core file is missing, download Discord from " + MAIN_DOMAIN + " in your browser and install it.",
        "Open Discord and sign in again.",
      ],
    },
    {
      title: "Change your Discord password", text: "Changing it logs out the thief on other devices.",
      how: ["Open Discord → User Settings (gear) → My Account.", [["Password and Authentication → "], ["Change Password", true], ["."]], "Use a new password you don't use anywhere else.", "Changing it signs you out everywhere else, including the thief."],
    },
    {
      title: "Turn on 2FA", text: "Makes a stolen password much less useful.",
      how: [[["User Settings → My Account → "], ["Enable Authenticator App", true], ["."]], "Scan the code with an authenticator app on your phone.", "Save the backup codes somewhere safe, not on this PC's desktop."],
    },
    {
      title: "Log out unknown devices", text: "Close any session you don't recognize.",
      how: [[["User Settings → "], ["Devices", true], ["."]], "Check each session's location and device.", [["Log out anything you don't recognize, or "], ["Log out all known devices", true], ["."]]],
    },
    {
      title: "Remove unknown Authorized Apps", text: "Bots and apps can keep access after a password change.",
      how: [[["User Settings → "], ["Authorized Apps", true], ["."]], "Deauthorize any app or bot you didn't add yourself."],
    },
    {
      title: "Change passwords saved in your browser", text: "Stealers often grab browser passwords too.",
      how: ["Start with your email account, since it can reset everything else.", "Then accounts with payment details, then the rest.", "Turn on 2FA wherever it's offered."],
    },
  ];

  var HABITS = [
    { title: "Check links first", text: "Paste anything a friend or stranger sends into the Link checker before you open it." },
    { title: "Only run files you trust", text: "“Try my game” files and cracked tools are how most stealers get in." },
    { title: "Turn on 2FA", text: "An authenticator app makes a stolen password far less useful." },
  ];

  var TRICKS = [
    { title: "Look-alike spellings", text: "dlscord, disc0rd, discorcl: one swapped letter and the page steals whatever you type." },
    { title: "Free gift pages", text: "“Free Nitro” and Steam gift pages ask you to log in or run a file. Discord never does that." },
    { title: "A friend asking you to try a game", text: "A stolen account messages its friends. If it's unusual, check with them another way first." },
  ];

  var MORE = [
    { view: "startup", title: "Startup & access", text: "Apps that launch with Windows" },
    { view: "links", title: "Link checker", text: "Paste a link before you click it" },
    { view: "recovery", title: "Recovery wizard", text: "Been hacked? Kick the thief out, step by step" },
  ];

  var FOOTER = "Helps find known Discord token stealers. Results vary by PC.";

  // Said where RGW can't turn an entry off (machine-wide Run keys, the all-users folder, tasks).
  var CANT_DISABLE = "RGW can only turn off your own Run keys and Startup folder, not this one. Uninstall the program, or turn it off in Task Manager → Startup apps or Task Scheduler.";

  // ---- markup with escaping ---------------------------------------------------------------------

  function Raw(s) {
    this.s = s;
  }
  function raw(s) {
    return new Raw(s);
  }
  // Characters that change how a name reads without being seen: controls, bidirectional
  // overrides and isolates, zero-width and other invisible format characters.
  var INVISIBLE = /[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u115f\u1160\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\u3164\ufe00-\ufe0f\ufeff\ufff9-\ufffb]/g;

  // A name as it really is: each invisible character written out, as \u202E.
  function visible(v) {
    return String(v).replace(INVISIBLE, function (c) {
      return "\\u" + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0");
    });
  }
  function esc(v) {
    return visible(v).replace(/[&<>"']/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" }[c];
    });
  }
  function piece(v) {
    if (v instanceof Raw) return v.s;
    if (Array.isArray(v)) return v.map(piece).join("");
    if (v === null || v === undefined || v === false) return "";
    return esc(v);
  }
  // Tagged template: every ${value} is escaped unless it is markup made by h.
  function h(strings) {
    var out = strings[0];
    for (var i = 1; i < strings.length; i++) out += piece(arguments[i]) + strings[i];
    return new Raw(out);
  }

  function str(v) {
    return typeof v === "string" ? v : v === null || v === undefined ? "" : String(v);
  }

  // ---- pure logic ---------------------------------------------------------------------------

  function covers(base, domain) {
    return base === domain || base.slice(-(domain.length + 1)) === "." + domain;
  }

  // Letters of other alphabets that read as Latin ones in a domain (after NFKC, lower case):
  // a small part of Unicode's confusables for Cyrillic, Greek and Latin's own look-alikes.
  var CONFUSABLES = {
    "\u0430": "a", "\u0435": "e", "\u04bb": "h", "\u0456": "i", "\u0458": "j", "\u043a": "k", "\u04cf": "l",
    "\u043e": "o", "\u0440": "p", "\u0441": "c", "\u0455": "s", "\u0443": "y", "\u0445": "x", "\u0501": "d",
    "\u051b": "q", "\u051d": "w", "\u0475": "v", "\u0261": "g", "\u0131": "i", "\u0269": "i", "\u0251": "a",
    "\u03b1": "a", "\u03b9": "i", "\u03ba": "k", "\u03bd": "v", "\u03bf": "o", "\u03c1": "p", "\u03c4": "t",
    "\u03c5": "u", "\u03c7": "x", "\u03f2": "c", "\u03f3": "j",
  };

  // Real sites of the services the scam rules name: never called a scam.
  var SERVICE_DOMAINS = [
    { domain: "steamcommunity.com", owner: "Steam" },
    { domain: "steampowered.com", owner: "Steam" },
  ];

  // "Free Nitro" names: nitro as a word of its own, or joined only to a giveaway word
  // (freenitro, nitrogift), never inside another word such as nitrogen.
  var NITRO_WORD = /^(?:free|get|claim|gift)?nitro(?:gift|gifts|drop|drops|free|s)?$/;
  var SCAM_WORDS = /free-?gift|steamcommun[il1]ty|airdrop/;

  var SCRIPTS = [/\p{Script=Latin}/u, /\p{Script=Cyrillic}/u, /\p{Script=Greek}/u];

  // How many of Latin, Cyrillic, Greek (and any other alphabet) a domain label's letters come from.
  function scriptsOf(label) {
    var n = 0, other = false;
    for (var i = 0; i < SCRIPTS.length; i++) if (SCRIPTS[i].test(label)) n++;
    Array.from(label).forEach(function (c) {
      if (/\p{L}/u.test(c) && !SCRIPTS.some(function (re) { return re.test(c); })) other = true;
    });
    return n + (other ? 1 : 0);
  }

  // The host as the person typed it: after the scheme, before the path, without
  // user name and port. The address bar shows an international name this way too.
  function typedHost(text) {
    var rest = text.replace(/^[a-z]+:\/\//i, "");
    var auth = rest.split(/[/?#\\]/)[0];
    auth = auth.slice(auth.lastIndexOf("@") + 1);
    auth = auth.replace(/:\d*$/, "");
    return auth.normalize("NFKC").toLowerCase().replace(/\.+$/, "");
  }

  // The link checker's verdict for a pasted text, or null for an empty one.
  function checkLink(text) {
    var t = str(text).trim();
    if (!t) return null;
    var addr = /^[a-z]+:\/\//i.test(t) ? t : "https://" + t;
    var host = "";
    try {
      var u = new URL(addr);
      host = /^https?:$/.test(u.protocol) ? u.hostname.toLowerCase() : "";
    } catch (e) {
      host = "";
    }
    // A trailing dot names the same host (the root of the DNS tree).
    host = host.replace(/\.+$/, "");
    // What parses is not always a name: text with spaces or other signs, or a single word.
    if (!host || /\s/.test(t) || !/^[a-z0-9.-]+$/.test(host) || host.indexOf(".") < 0 || /\.\./.test(host)) {
      return { kind: "na", heading: "That doesn't look like a link", text: "Paste the full address, for example https://" + MAIN_DOMAIN + "/channels/…", host: t, mark: "" };
    }
    // An international name is judged, and shown, as the letters the person sees.
    if (/(^|\.)xn--/.test(host)) {
      var typed = typedHost(t);
      if (/[^\x00-\x7f]/.test(typed)) host = typed;
    }
    var base = host.indexOf("www.") === 0 ? host.slice(4) : host;
    var look = base.replace(/[^\x00-\x7f]/g, function (c) { return CONFUSABLES[c] || c; });
    var i;
    if (look !== base) {
      var fake = look.match(/discord|d[il1|]sc[o0]rd|dlscord|discorcl|dicsord|discrod|dsicord/);
      if (fake) {
        var seen = base.slice(fake.index, fake.index + fake[0].length);
        return {
          kind: "bad", heading: "Looks like a fake Discord domain (" + seen + ")", host: host, mark: seen,
          text: "Some of its letters come from another alphabet, so it only looks like " + MAIN_DOMAIN + ". Don't log in or download anything from it.",
        };
      }
    }
    var mixed = base.split(".").filter(function (label) { return scriptsOf(label) > 1; })[0];
    if (mixed) {
      var odd = Array.from(mixed).filter(function (c) { return /\p{L}/u.test(c) && !/\p{Script=Latin}/u.test(c); })[0] || "";
      return { kind: "bad", heading: "Mixes letters from different alphabets", text: "Letters from another alphabet that look like Latin ones are a common trick to copy a real site's name.", host: host, mark: odd };
    }
    for (i = 0; i < OFFICIAL_DOMAINS.length; i++) {
      if (covers(base, OFFICIAL_DOMAINS[i])) {
        return {
          kind: "ok", heading: "Official " + MAIN_DOMAIN + " link", host: host, mark: "",
          text: base + " belongs to Discord. Still only log in through the app or " + MAIN_DOMAIN + ", never a page someone sends you.",
        };
      }
    }
    for (i = 0; i < SHORTENERS.length; i++) {
      if (covers(base, SHORTENERS[i])) {
        return { kind: "warn", heading: "Shortened link, be careful", text: "Short links hide where they really go. Ask the sender what it is, or don't open it.", host: host, mark: "" };
      }
    }
    for (i = 0; i < SERVICE_DOMAINS.length; i++) {
      if (covers(base, SERVICE_DOMAINS[i].domain)) {
        return { kind: "na", heading: "Not a Discord link", text: SERVICE_DOMAINS[i].domain + " is " + SERVICE_DOMAINS[i].owner + "'s real site. Still only log in there through an address you typed yourself.", host: host, mark: "" };
      }
    }
    var norm = base.replace(/rn/g, "m").replace(/cl/g, "d").replace(/[1l|]/g, "i").replace(/0/g, "o").replace(/-/g, "");
    if (/discord|dlscord|discorcl|d1scord|disc0rd|dicsord|discrod|dsicord/.test(base) || /discord|dicsord|discrod/.test(norm)) {
      var m = base.match(/d[il1|]sc[o0]rd|dlscord|discorcl|dicsord|discrod|dsicord|disc0rd|d1scord/);
      if (m && m[0] !== "discord") {
        return { kind: "bad", heading: "Looks like a fake Discord domain (" + m[0] + ")", text: "This spelling copies Discord's name. Don't log in or download anything from it.", host: host, mark: m[0] };
      }
      return { kind: "bad", heading: "Uses Discord's name but isn't a Discord domain", text: "The real site is " + MAIN_DOMAIN + ". " + base + " is someone else's site.", host: host, mark: "discord" };
    }
    var scam = base.match(SCAM_WORDS);
    var nitro = base.split(/[^a-z0-9]+/).some(function (word) { return NITRO_WORD.test(word); });
    if (scam || nitro) {
      return { kind: "bad", heading: "Looks like a common scam link", text: "Free Nitro and gift pages are a top way stealers get onto PCs.", host: host, mark: scam ? scam[0] : "nitro" };
    }
    return { kind: "na", heading: "Not a Discord link", text: "RGW can't vouch for it. Only open links you expected from people you know.", host: host, mark: "" };
  }

  var UNITS = ["B", "KB", "MB", "GB", "TB"];

  // Bytes of a size text such as "1.5 KB", "2 MB", "1,5 kb" or "300"; anything else is 0.
  function parseSize(text) {
    var m = /^([0-9.,]+)\s*([a-z]*)$/i.exec(str(text).trim());
    if (!m) return 0;
    var unit = m[2] ? UNITS.indexOf(m[2].toUpperCase()) : 0;
    if (unit < 0) return 0;
    var num = m[1].replace(",", ".").replace(/,/g, "");
    if (!/^\d*\.?\d*$/.test(num) || !/\d/.test(num)) return 0;
    return parseFloat(num) * Math.pow(1024, unit);
  }

  function sizeSum(texts) {
    var total = 0;
    for (var i = 0; i < texts.length; i++) total += parseSize(texts[i]);
    if (!(total > 0)) return "0 KB";
    var u = 0;
    while (total >= 1024 && u < UNITS.length - 1) {
      total /= 1024;
      u++;
    }
    return (u === 0 ? String(Math.round(total)) : total.toFixed(1)) + " " + UNITS[u];
  }

  var STEP_INDEX = { files: 0, startup: 1, rules: 2, defender: 3 };

  // Progress of the four checks after one "scanProgress" payload; returns the check's index.
  function applyProgress(prog, cur, p) {
    var i = Object.prototype.hasOwnProperty.call(STEP_INDEX, p.step) ? STEP_INDEX[p.step] : 0;
    for (var j = 0; j < i; j++) prog[j] = 100;
    var pct = Number(p.pct);
    if (pct > 0) prog[i] = Math.max(prog[i], Math.min(99, pct));
    if (typeof p.current === "string" && p.current) cur[i] = p.current;
    return i;
  }

  function mapFinding(f) {
    f = f && typeof f === "object" ? f : {};
    return {
      id: str(f.id), kind: str(f.kind) || "file", sev: str(f.sev) || "Medium", title: str(f.title) || "Finding",
      sub: str(f.sub), path: str(f.path), publisher: str(f.publisher) || "Unknown", signed: str(f.signed) || "no",
      size: str(f.size) || str(f.sizeText), seen: str(f.seen),
      why: Array.isArray(f.why) ? f.why.map(str) : [],
      core: f.core && typeof f.core === "object" ? f.core : null,
      startup: f.startup && typeof f.startup === "object" ? f.startup : null,
      done: null,
    };
  }

  function mapStartupRow(e) {
    e = e && typeof e === "object" ? e : {};
    var name = str(e.name);
    var flags = Array.isArray(e.flags) ? e.flags : [];
    return {
      id: str(e.id), name: name, publisher: str(e.publisher) || "Unknown", signed: str(e.signed) || "no",
      location: str(e.location), path: str(e.path) || str(e.command),
      initials: name ? name.slice(0, 2).toUpperCase() : "?",
      flag: flags.length ? str(flags[0]) : e.isNew ? "New since last check" : "",
      enabled: e.enabled !== false, canDisable: !!e.canDisable,
    };
  }

  function mapQuarRow(r) {
    r = r && typeof r === "object" ? r : {};
    return { id: str(r.id), name: str(r.name), path: str(r.original), why: str(r.reason), when: str(r.when), size: str(r.sizeText) };
  }

  function signBadge(signed) {
    if (signed === "yes") return { cls: "yes", text: "Signed" };
    if (signed === "unknown") return { cls: "unknown", text: "Not checked" };
    if (signed === "mod") return { cls: "mod", text: "Signature no longer matches" };
    return { cls: "no", text: "Unsigned" };
  }

  // Wizard: after finishing `step`, the lowest unfinished step (or `step` when none is left).
  function nextStep(steps, step) {
    for (var i = 0; i < STEPS.length; i++) if (!steps.has(i)) return i;
    return step;
  }

  // ---- state ---------------------------------------------------------------------------------

  var S = {
    view: "overview", result: "none", guard: true, swatch: true, alert: null, lastScan: null,
    guardError: "", // why the guard cannot watch, while it waits to try again
    prog: [0, 0, 0, 0], findings: [], quar: [], disabled: new Set(), sFilter: "all",
    link: "", verdict: null, wStep: 0, steps: new Set(), modal: null, startupCount: null,
    quarLoaded: false, startupLoaded: false,
    quarCount: 0, // items in the quarantine log, from the last list or state
  };
  var cur = ["", "", "", ""]; // current item of each check
  var rows = []; // live startup rows
  var lastName = ""; // the startup entry the user last asked to disable
  var pendingDisable = {}; // entry id -> what asked: "alert", "finding" or "row", with the name
  var scanFacts = {}; // from the last result: installs found, what the rule and Defender rows checked
  var lastGuard = null;
  var lastStartup = null;
  var mounted = false;
  var lastAsk = 0;

  function native(cmd, extra) {
    var wv = W.chrome && W.chrome.webview;
    if (!wv || typeof wv.postMessage !== "function") return false;
    var msg = { cmd: cmd, key: "", user: "", pass: "", rem: "0" };
    if (extra) for (var k in extra) if (Object.prototype.hasOwnProperty.call(extra, k)) msg[k] = extra[k];
    try {
      wv.postMessage(JSON.stringify(msg));
      return true;
    } catch (e) {
      return false;
    }
  }

  function toast(text, kind) {
    var box = W.document && W.document.getElementById("toasts");
    if (!box) return;
    var tone = kind === "inf" ? "inf" : "ok";
    var el = W.document.createElement("div");
    el.className = "toast toast-" + tone + " " + tone + " dp-toast";
    el.setAttribute("role", "status");
    el.textContent = visible(str(text));
    box.appendChild(el);
    setTimeout(function () {
      el.remove();
    }, 3200);
  }

  function openFindings() {
    return S.findings.filter(function (f) {
      return !f.done;
    });
  }

  // What the rest of the page shows of the protection (nav count, Home card, activity panel):
  // handed to the main page's hook after the current event, the summary only when it changed.
  var lastSummary = "";
  function summary() {
    var open = openFindings();
    return {
      scanned: S.result !== "none", open: open.length, lastScan: S.lastScan || "",
      high: open.filter(function (f) { return f.sev === "High"; }).length,
      title: statusOf().title,
    };
  }
  function report(text, kind) {
    var hook = W.__RGW_DP_REPORT;
    if (typeof hook !== "function") return;
    var sum = summary();
    var key = JSON.stringify(sum);
    if (key === lastSummary && !text) return;
    lastSummary = key;
    var line = text ? { text: visible(text), kind: kind || "inf" } : null;
    setTimeout(function () {
      try {
        hook(sum, line);
      } catch (e) {
        /* the main page's own errors stay there */
      }
    }, 0);
  }

  function applyState(p) {
    if (typeof p.guard === "boolean") S.guard = p.guard;
    if (typeof p.startupWatch === "boolean") S.swatch = p.startupWatch;
    if (typeof p.guardRunning === "boolean") S.guardError = p.guardRunning ? "" : str(p.guardError);
    if (typeof p.quarantineCount === "number" && p.quarantineCount !== S.quarCount) {
      S.quarCount = p.quarantineCount;
      native("dpQuarantineList");
    }
  }

  function hostEl() {
    var host = W.__RGW_DP_HOST;
    return host && host.isConnected ? host : null;
  }

  // ---- icons (constant markup) ---------------------------------------------------------------

  function svg(body, cls) {
    return raw('<svg class="dp-ico ' + (cls || "") + '" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' + body + "</svg>");
  }
  var SHIELD = '<path d="M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6z"/>';
  var ICON = {
    shield: function (c) { return svg(SHIELD, c); },
    check: function (c) { return svg(SHIELD + '<path d="M8.5 12.5l2.5 2.5 4.5-5"/>', c); },
    cross: function (c) { return svg(SHIELD + '<path d="M9.5 9.5l5 5M14.5 9.5l-5 5"/>', c); },
    warn: function (c) { return svg('<path d="M12 3.5l9.5 16.5h-19z"/><path d="M12 10v4.5M12 17.5v.01"/>', c); },
    info: function (c) { return svg('<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.5v.01"/>', c); },
    tick: function (c) { return svg('<path d="M5 12.5l4.5 4.5L19 7.5"/>', c); },
    close: function (c) { return svg('<path d="M6 6l12 12M18 6L6 18"/>', c); },
    arrow: function (c) { return svg('<path d="M9 6l6 6-6 6"/>', c); },
    power: function (c) { return svg('<path d="M12 3v8"/><path d="M6.3 7.5a8 8 0 1 0 11.4 0"/>', c); },
    link: function (c) { return svg('<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>', c); },
    key: function (c) { return svg('<circle cx="8" cy="15" r="4"/><path d="M11 12l9-9M16 7l3 3"/>', c); },
    box: function (c) { return svg('<path d="M3 7l9-4 9 4v10l-9 4-9-4z"/><path d="M3 7l9 4 9-4M12 11v10"/>', c); },
  };
  var KIND_ICON = { ok: "check", warn: "warn", bad: "cross", na: "info" };

  // ---- pieces ----------------------------------------------------------------------------------

  function btn(label, act, arg, cls, extra) {
    return h`<button type="button" class="btn ${cls || "btn-ghost"}" data-dpa="${act}" data-arg="${arg === undefined ? "" : arg}"${raw(extra || "")}>${label}</button>`;
  }
  function badge(signed) {
    var b = signBadge(signed);
    return h`<span class="dp-sig dp-sig-${b.cls}">${b.text}</span>`;
  }
  function fact(label, value, sub) {
    return h`<div class="card dp-fact"><div class="stat-label">${label}</div><div class="dp-fact-value">${value}</div><div class="dp-fact-sub">${sub}</div></div>`;
  }
  function footer(text) {
    return h`<p class="dp-foot">${text}</p>`;
  }
  // The text with the first occurrence of `mark` highlighted.
  function marked(text, mark) {
    var at = mark ? text.indexOf(mark) : -1;
    if (at < 0) return h`${text}`;
    return h`${text.slice(0, at)}<mark class="dp-mark">${mark}</mark>${text.slice(at + mark.length)}`;
  }
  function howLine(line) {
    if (typeof line === "string") return h`<li>${line}</li>`;
    return h`<li>${line.map(function (p) {
      return p[1] ? h`<b>${p[0]}</b>` : h`${p[0]}`;
    })}</li>`;
  }

  // ---- views -----------------------------------------------------------------------------------

  function statusOf() {
    var open = openFindings().length;
    if (S.result === "found" && open > 0) {
      return { tone: "warn", title: open === 1 ? "1 item needs a look" : open + " items need a look", text: "Review them in the results. Nothing is removed until you confirm." };
    }
    if (S.result === "none") return { tone: "none", title: "Not scanned yet", text: "Run a scan to check Discord's files, startup programs and known stealer rules." };
    return { tone: "ok", title: "No known token stealers found", text: "Last scan came back clean. Scan again after installing anything new." };
  }

  function switchRow(key, on, title, text, offText, trouble) {
    return h`<div class="switch-row dp-switch-row">
      <div class="grow"><div class="switch-label">${title}</div><div class="switch-sub">${text}</div>${on ? "" : h`<div class="dp-off">${offText}</div>`}${on && trouble ? h`<div class="dp-off dp-trouble">${trouble}</div>` : ""}</div>
      <button type="button" class="switch${on ? " on" : ""}" role="switch" aria-checked="${on ? "true" : "false"}" aria-label="${title}" data-dpa="set" data-arg="${key}"><span class="knob"></span></button>
    </div>`;
  }

  function overviewView() {
    var st = statusOf();
    var icon = st.tone === "warn" ? ICON.warn("dp-status-ico") : st.tone === "ok" ? ICON.check("dp-status-ico") : ICON.shield("dp-status-ico");
    return h`
      <div class="dp-grid-top">
        <div class="card dp-status dp-status-${st.tone}">
          <div class="dp-status-main">${icon}<div class="grow"><h2 class="dp-status-title">${st.title}</h2><p class="dp-status-text">${st.text}</p></div>
          ${st.tone === "warn" ? btn("Review results", "view", "results", "btn-primary") : ""}</div>
          <dl class="dp-meta">
            <div><dt>Last scan</dt><dd>${S.lastScan || "Never"}</dd></div>
            <div><dt>Discord Guard</dt><dd class="${S.guard && !S.guardError ? "dp-on" : "dp-offv"}">${!S.guard ? "Off" : S.guardError ? "Not running" : "On"}</dd></div>
            <div><dt>Startup watch</dt><dd class="${S.swatch ? "dp-on" : "dp-offv"}">${S.swatch ? "On" : "Off"}</dd></div>
          </dl>
        </div>
        <div class="card dp-scan-card">
          ${ICON.shield("dp-scan-ico")}
          ${btn("Scan now", "scan", "", "btn-primary dp-btn-lg")}
          <p class="dp-muted">One tap. Usually takes about a minute.</p>
        </div>
      </div>
      <div class="dp-grid-2">
        <section class="card">
          <div class="card-title">Real-time protection</div>
          <p class="dp-note">Both on by default. Together they use a little CPU and RAM; switch either off anytime.</p>
          ${switchRow("guard", S.guard, "Discord Guard", "Watches Discord's core files. If something changes them, RGW alerts you right away, puts the clean file back and asks you to change your password.", "Off: Discord's files aren't being watched.", S.guardError ? "Not running: " + S.guardError + ". RGW tries again every few minutes." : "")}
          ${switchRow("swatch", S.swatch, "Startup watch", "Alerts you when a new program tries to launch with Windows, so you can block it or allow it.", "Off: new startup programs won't be flagged.")}
        </section>
        <section class="card">
          <div class="card-title">What a scan checks</div>
          <ol class="dp-checks">${CHECKS.map(function (c, i) {
            return h`<li><span class="dp-num">${i + 1}</span><div><div class="dp-check-name">${c.name}</div><div class="dp-muted">${c.desc}</div></div></li>`;
          })}</ol>
        </section>
      </div>
      <section class="dp-section">
        <div class="section-title">More</div>
        <div class="dp-more">${MORE.map(function (m) {
          var ico = m.view === "startup" ? ICON.power() : m.view === "links" ? ICON.link() : ICON.key();
          return h`<button type="button" class="card dp-more-item" data-dpa="tab" data-arg="${m.view}">${ico}<span class="grow"><span class="dp-more-title">${m.title}</span><span class="dp-muted">${m.text}</span></span>${ICON.arrow("dp-chev")}</button>`;
        })}</div>
      </section>
      ${footer(FOOTER)}`;
  }

  function runningIndex() {
    for (var i = 0; i < 4; i++) if (S.prog[i] < 100) return i;
    return -1;
  }

  function scanningView() {
    var run = runningIndex();
    var avg = Math.round((S.prog[0] + S.prog[1] + S.prog[2] + S.prog[3]) / 4);
    return h`
      <div class="card dp-scanning">
        <div class="dp-ring" data-ring="${avg}">
          <svg viewBox="0 0 120 120" aria-hidden="true"><circle class="dp-ring-bg" cx="60" cy="60" r="52"/><circle class="dp-ring-fg" cx="60" cy="60" r="52"/></svg>
          <div class="dp-ring-text"><b>${avg}%</b><span>${run < 0 ? "Finishing" : "Check " + (run + 1) + " of 4"}</span></div>
        </div>
        <div class="grow">
          <h2 class="dp-h2">Scanning</h2>
          <p class="dp-muted">You can keep using your PC. RGW doesn't change anything during a scan; you decide what happens to each finding.</p>
          <ol class="dp-progress">${CHECKS.map(function (c, i) {
            var p = S.prog[i];
            var state = p >= 100 ? "done" : i === run ? "run" : "wait";
            return h`<li class="dp-prog-${state}">
              <span class="dp-num">${state === "done" ? ICON.tick() : i + 1}</span>
              <div class="grow"><div class="dp-prog-head"><span class="dp-check-name">${c.name}</span>
                <span class="dp-prog-state">${state === "done" ? "Done" : state === "run" ? Math.round(p) + "%" : "Waiting"}</span></div>
                ${state === "run" ? h`<div class="bar"><i data-w="${p}"></i></div><div class="dp-current mono">${cur[i]}</div>` : ""}
              </div></li>`;
          })}</ol>
          <div class="btn-row">${btn("Cancel scan", "view", "overview")}</div>
        </div>
      </div>`;
  }

  function findingCard(f, i) {
    var sevCls = f.sev === "High" ? "high" : f.sev === "Medium" ? "medium" : "low";
    var details = [f.size, f.seen].filter(Boolean).join(" · ");
    var actions;
    if (f.done) {
      var label, extra = "";
      if (f.done === "q" && f.startup) {
        label = "Disabled at startup · undo in Startup & access";
        extra = btn("Open Startup & access", "tab", "startup", "btn-sm btn-ghost");
      } else if (f.done === "q") {
        label = "Quarantined · restorable";
        extra = btn("Open Quarantine", "tab", "quarantine", "btn-sm btn-ghost");
      } else if (f.done === "r") label = "Removed";
      else if (f.done === "i") {
        label = "Allowed · won't be flagged again";
        extra = btn("Undo", "undo", i, "btn-sm btn-ghost");
      } else label = "Repair started · follow the steps";
      actions = h`<div class="dp-done">${ICON.tick()}<span>${label}</span>${extra}</div>`;
    } else if (f.kind === "review") {
      actions = h`<div class="btn-row">${btn("Ignore / allow", "modal", "i:" + i)}</div><p class="dp-hint">Review only. RGW won't move or change this file. Repair only quarantines it if Discord's index.js is tampered.</p>`;
    } else if (f.kind === "modified") {
      actions = h`<div class="btn-row">${btn("Repair Discord", "repair", i, "btn-primary")}${btn("Ignore", "modal", "i:" + i)}</div><p class="dp-hint">Guided clean reinstall. Your servers and messages live on Discord, not this PC.</p>`;
    } else {
      // A startup finding is turned off at startup (its file stays), and only where RGW can.
      var entry = f.startup || {};
      var pending = pendingDisable[str(entry.id)];
      var off = entry.enabled === false;
      var can = !!entry.canDisable && !off;
      var main = can ? btn(pending ? "Disabling…" : "Disable at startup", "modal", "q:" + i, "btn-primary", pending ? " disabled" : "") : "";
      var hint = can ? "Turns the startup entry off; the file stays where it is. Undo it in Startup & access anytime."
        : off ? "Already off at startup. The file is still there; if you don't know it, get a second opinion."
        : CANT_DISABLE;
      actions = h`<div class="btn-row">${main}${btn("Remove", "modal", "r:" + i, "btn-ghost btn-danger")}${btn("Ignore / allow", "modal", "i:" + i)}</div><p class="dp-hint">${hint}</p>`;
    }
    return h`<article class="card dp-finding dp-sev-${sevCls}${f.done ? " dp-handled" : ""}" data-finding="${i}">
      <header class="dp-finding-head"><h3 class="dp-finding-title">${f.title}</h3><span class="dp-pill dp-pill-${sevCls}">${f.sev}</span></header>
      ${f.sub ? h`<p class="dp-finding-sub">${f.sub}</p>` : ""}
      <dl class="dp-kv">
        <dt>File path</dt><dd class="mono dp-path">${f.path}</dd>
        <dt>Publisher</dt><dd>${f.publisher} ${badge(f.signed)}</dd>
        <dt>Details</dt><dd>${details || "—"}</dd>
        <dt>Why flagged</dt><dd>${f.why.length ? h`<ul class="dp-why">${f.why.map(function (w) { return h`<li>${w}</li>`; })}</ul>` : "—"}</dd>
      </dl>
      ${actions}
    </article>`;
  }

  function resultsView() {
    var when = "Scan complete · " + (S.lastScan || "just now");
    if (S.result !== "found") {
      return h`
        <div class="card dp-result dp-result-ok">
          ${ICON.check("dp-result-ico")}
          <div class="grow"><div class="dp-kicker">${when}</div><h2 class="dp-h2">No known token stealers found</h2>
          <div class="btn-row">${btn("Done", "view", "overview", "btn-primary")}${btn("Scan again", "scan", "")}</div></div>
        </div>
        <div class="card dp-passed">${CHECKS.map(function (c) {
          var text = c.passed;
          if (c.id === "startup") text = typeof S.startupCount === "number" ? S.startupCount + " entries · nothing flagged" : "Nothing flagged";
          // What the native side says it really checked, where it says so.
          if (c.id === "files" && scanFacts.cores === 0) text = "No Discord install found";
          if ((c.id === "rules" || c.id === "defender") && scanFacts[c.id]) text = scanFacts[c.id];
          return h`<div class="dp-pass">${ICON.tick("dp-pass-ico")}<span class="grow dp-check-name">${c.name}</span><span class="dp-muted">${text}</span></div>`;
        })}</div>
        <section class="dp-section"><div class="section-title">Good habits</div>
          <div class="dp-cards3">${HABITS.map(function (c) {
            return h`<div class="card dp-advice"><div class="dp-advice-title">${c.title}</div><p class="dp-muted">${c.text}</p></div>`;
          })}</div></section>
        ${footer(FOOTER)}`;
    }
    var st = statusOf();
    var open = openFindings().length;
    return h`
      <div class="card dp-result dp-result-${open ? "warn" : "ok"}">
        ${open ? ICON.warn("dp-result-ico") : ICON.check("dp-result-ico")}
        <div class="grow"><div class="dp-kicker">${when}</div><h2 class="dp-h2">${open ? st.title : "All findings handled"}</h2>
        <p class="dp-muted">${open ? "Nothing has been changed yet. Quarantine is the safe choice: it stops the file and you can restore it later." : "Next: run the Recovery wizard to kick the thief out of your account."}</p>
        <div class="btn-row">${btn("Open Recovery wizard", "tab", "recovery", open ? "btn-ghost" : "btn-primary")}${btn("Scan again", "scan", "")}</div></div>
      </div>
      <div class="dp-findings">${S.findings.map(findingCard)}</div>
      ${footer(FOOTER)}`;
  }

  function startupView() {
    var flagged = rows.filter(function (r) { return r.flag; });
    var shown = rows.filter(function (r) {
      return S.sFilter === "unsigned" ? r.signed === "no" : S.sFilter === "flagged" ? !!r.flag : true;
    });
    var chip = function (id, label) {
      return h`<button type="button" class="dp-chip${S.sFilter === id ? " on" : ""}" data-dpa="filter" data-arg="${id}">${label}</button>`;
    };
    var table;
    if (!S.startupLoaded) table = h`<div class="empty-line">Loading startup programs…</div>`;
    else if (!shown.length) table = h`<div class="empty-line">Nothing to show here.</div>`;
    else {
      table = h`<div class="dp-table dp-startup-table" role="table">
        <div class="dp-tr dp-th" role="row"><span>App</span><span>Publisher</span><span>Starts from</span><span>Notes</span><span></span></div>
        ${shown.map(function (r) {
          var i = rows.indexOf(r);
          var off = !r.enabled || S.disabled.has(r.id);
          var note = off ? "Disabled at startup" : r.flag || "Known app";
          var action = !r.canDisable ? h`<span class="dp-muted dp-cant" title="${CANT_DISABLE}">${off ? "Can't turn on here" : "Can't turn off here"}</span>`
            : off ? btn("Enable", "enable", i, "btn-sm btn-ghost")
            : btn("Disable at startup", "modal", "d:" + i, r.flag ? "btn-sm btn-primary" : "btn-sm btn-ghost");
          return h`<div class="dp-tr${off ? " dp-off-row" : ""}" role="row" data-row="${i}">
            <span class="dp-app"><span class="dp-initials" data-tint="${r.name}">${r.initials}</span><span class="dp-app-text"><span class="row-title">${r.name}</span><span class="row-sub mono" title="${r.path}">${r.path}</span><span class="row-sub">${r.location}</span></span></span>
            <span class="dp-pub"><span class="ellipsis">${r.publisher}</span>${badge(r.signed)}</span>
            <span class="dp-loc ellipsis">${r.location}</span>
            <span class="dp-note-cell${r.flag && !off ? " dp-flag" : ""}">${note}</span>
            <span class="dp-act">${action}</span></div>`;
        })}</div>`;
    }
    return h`
      <div class="dp-facts">
        ${fact("Start with Windows", rows.length + " apps", "Run keys, Startup folder and scheduled tasks")}
        ${fact("Signed", rows.filter(function (r) { return r.signed === "yes"; }).length, "Publisher verified by Windows")}
        ${fact("Unknown", flagged.length, "Unsigned or no known publisher: worth a look")}
      </div>
      <div class="card dp-table-card">
        <div class="dp-chips">${chip("all", "All")}${chip("unsigned", "Unsigned")}${chip("flagged", "Flagged (" + flagged.length + ")")}</div>
        ${table}
      </div>
      ${footer("Disabling only stops an app from launching with Windows. It doesn't delete anything; turn it back on anytime.")}`;
  }

  function quarantineView() {
    var n = S.quar.length;
    var table;
    if (!n) table = h`<div class="empty-line">${S.quarLoaded ? "Quarantine is empty." : "Loading quarantine…"}</div>`;
    else {
      table = h`<div class="dp-table dp-quar-table" role="table">
        <div class="dp-tr dp-th" role="row"><span>File</span><span>Why</span><span>Quarantined</span><span></span></div>
        ${S.quar.map(function (q, i) {
          return h`<div class="dp-tr" role="row" data-quar="${i}">
            <span class="dp-app">${ICON.box("dp-file-ico")}<span class="dp-app-text"><span class="row-title">${q.name}</span><span class="row-sub mono" title="${q.path}">${q.path}</span></span></span>
            <span class="dp-why-cell">${q.why}</span>
            <span class="dp-muted">${q.when}${q.size ? " · " + q.size : ""}</span>
            <span class="dp-act">${btn("Restore", "modal", "restore:" + i, "btn-sm btn-ghost")}${btn("Delete permanently", "modal", "purge:" + i, "btn-sm btn-ghost btn-danger")}</span></div>`;
        })}</div>`;
    }
    return h`
      <div class="dp-facts">
        ${fact("In quarantine", n === 1 ? "1 item" : n + " items", "Locked away and can't run")}
        ${fact("Space used", sizeSum(S.quar.map(function (q) { return q.size; })), "Kept until you delete it")}
        ${fact("Restore", "Anytime", "Puts the file back where it was")}
      </div>
      <div class="card dp-table-card">${table}</div>
      ${footer("Only restore a file if you're sure it's safe. Delete permanently can't be undone.")}`;
  }

  function linksView() {
    var v = S.verdict;
    var card = "";
    if (v) {
      card = h`<div class="card dp-verdict dp-verdict-${v.kind}" role="status">
        ${ICON[KIND_ICON[v.kind]]("dp-verdict-ico")}
        <div class="grow"><h3 class="dp-verdict-head">${v.heading}</h3><p class="dp-verdict-text">${v.text}</p>
        <p class="dp-domain">Domain: <span class="mono">${marked(v.host, v.mark)}</span></p></div></div>`;
    }
    return h`
      <div class="card dp-linkbox">
        <p class="dp-lead2">Paste a link someone sent you. RGW checks it right here on your PC; nothing is sent anywhere.</p>
        <form class="dp-link-form" data-dpform="link" autocomplete="off">
          <input class="input mono" data-dpf="link" type="text" spellcheck="false" placeholder="https://…" value="${S.link}" aria-label="Link to check">
          <button type="submit" class="btn btn-primary">Check link</button>
        </form>
        <div class="dp-try"><span class="dp-muted">Try:</span>${SAMPLE_LINKS.map(function (l) {
          return h`<button type="button" class="dp-chip dp-sample" data-dpa="sample" data-arg="${l}">${l.replace(/^https:\/\//, "")}</button>`;
        })}</div>
      </div>
      ${card}
      <section class="dp-section"><div class="section-title">Common tricks</div>
        <div class="dp-cards3">${TRICKS.map(function (c) {
          return h`<div class="card dp-advice"><div class="dp-advice-title">${c.title}</div><p class="dp-muted">${c.text}</p></div>`;
        })}</div></section>
      ${footer("A quick spelling and pattern check, not a full safety rating.")}`;
  }

  function recoveryView() {
    var done = S.steps.size;
    var all = done === STEPS.length;
    var detail;
    if (all) {
      detail = h`<div class="card dp-step dp-alldone">${ICON.check("dp-result-ico")}
        <div class="dp-kicker">All steps done</div><h2 class="dp-h2">You've kicked the thief out</h2>
        <p class="dp-muted">Keep Discord Guard and Startup watch on, and check links before you click them. If anything odd happens again, run a scan first.</p>
        <div class="btn-row">${btn("Start over", "wReset", "", "btn-ghost")}${btn("Back to overview", "tab", "overview", "btn-primary")}</div></div>`;
    } else {
      var s = STEPS[S.wStep];
      var finished = S.steps.has(S.wStep);
      var last = S.wStep === STEPS.length - 1;
      var scanners = "";
      if (S.wStep === 0) {
        scanners = h`<div class="dp-scanners"><div class="dp-advice-title">Second opinion</div><p class="dp-muted">Free scanners from other companies. They open in your browser.</p>
          ${SCANNERS.map(function (sc) {
            return h`<div class="dp-scanner"><div class="grow"><div class="dp-check-name">${sc.name}</div><div class="dp-muted">${sc.text}</div></div>${btn(sc.domain, "scanner", sc.domain, "btn-sm btn-ghost", ' title="Opens ' + esc(sc.domain) + ' in your browser"')}</div>`;
          })}</div>`;
      }
      detail = h`<div class="card dp-step">
        <div class="dp-kicker">Step ${S.wStep + 1} of 7</div>
        <h2 class="dp-h2">${s.title}</h2>
        <p class="dp-muted">${s.text}</p>
        ${s.warn ? h`<div class="dp-warnbox">${ICON.warn()}<span>${s.warn}</span></div>` : ""}
        <ol class="dp-how">${s.how.map(howLine)}</ol>
        ${s.button ? h`<div class="btn-row">${btn(s.button, s.act, "", "btn-primary")}</div>` : ""}
        ${scanners}
        <div class="dp-wnav">${btn("Back", "wBack", "", "btn-ghost", S.wStep === 0 ? " disabled" : "")}
          <span class="dp-muted">${done} of 7 done</span>
          ${btn(finished ? (last ? "Finish" : "Next step") : "Done, next step", "wNext", "", "btn-primary")}</div>
      </div>`;
    }
    return h`
      <div class="card dp-wizard-head">
        <h2 class="dp-h2">Recovery wizard</h2>
        <p class="dp-muted">Messages you didn't send, a changed email or Nitro you didn't buy? Go through these in order: clean the PC before changing passwords. Find it, remove it, kick the thief out.</p>
        <div class="bar dp-wbar"><i data-w="${(done / 7) * 100}"></i></div>
        <ol class="dp-stepper">${STEPS.map(function (st, i) {
          var fin = S.steps.has(i);
          var curr = !all && i === S.wStep;
          return h`<li><button type="button" class="dp-stepper-item${fin ? " fin" : ""}${curr ? " cur" : ""}" data-dpa="wGo" data-arg="${i}"${raw(curr ? ' aria-current="step"' : "")}><span class="dp-num">${fin ? ICON.tick() : i + 1}</span><span class="dp-stepper-title">${st.title}</span></button></li>`;
        })}</ol>
      </div>
      ${detail}`;
  }

  var RENDERERS = { overview: overviewView, scanning: scanningView, results: resultsView, startup: startupView, links: linksView, recovery: recoveryView, quarantine: quarantineView };

  function tabsBar() {
    var open = openFindings().length;
    return h`<nav class="dp-tabs" role="tablist">${VIEWS.map(function (v) {
      var on = S.view === v.id || (v.id === "overview" && (S.view === "scanning" || S.view === "results"));
      var count = "";
      if (v.id === "overview" && S.result === "found" && open) count = h`<span class="dp-count dp-count-warn">${open}</span>`;
      if (v.id === "quarantine") count = h`<span class="dp-count">${S.quarCount}</span>`;
      return h`<button type="button" role="tab" aria-selected="${on ? "true" : "false"}" class="dp-tab${on ? " on" : ""}" data-dpa="tab" data-arg="${v.id}">${v.label}${count}</button>`;
    })}</nav>`;
  }

  function alertView() {
    var a = S.alert;
    if (!a) return "";
    var p = a.payload;
    var body;
    if (a.kind === "guard") {
      var restored = p.restored !== false;
      body = h`<div class="dp-kicker">Discord Guard · just now</div>
        <h2 class="dp-h2" id="dp-alert-title">Discord's files were changed</h2>
        <p>${restored ? "Something changed one of Discord's core files. RGW put the clean file back." : "Something changed one of Discord's core files. Open Repair to put the clean file back."}</p>
        <dl class="dp-kv">${str(p.path) ? h`<dt>File</dt><dd class="mono dp-path">${str(p.path)}</dd>` : ""}</dl>
        ${restored ? h`<div class="dp-okline">${ICON.tick()}<span>Clean file restored</span></div>` : ""}
        <p class="dp-urgent"><b>Change your Discord password.</b> Your login token may have been copied. Scan first, so the new password isn't stolen too.</p>
        <div class="btn-row">${btn("Start recovery", "alertRecovery", "", "btn-primary")}${btn("Scan now", "alertScan", "")}${btn("Later", "alertClose", "")}</div>`;
    } else {
      var name = str(p.name);
      body = h`<div class="dp-kicker">Startup watch · just now</div>
        <h2 class="dp-h2" id="dp-alert-title">A new program wants to start with Windows</h2>
        <dl class="dp-kv">
          <dt>Program</dt><dd>${name || "Unknown program"} ${badge(str(p.signed) || "no")}</dd>
          <dt>Path</dt><dd class="mono dp-path">${str(p.path) || str(p.command)}</dd>
          <dt>Added to</dt><dd>${str(p.location)}</dd>
          <dt>Publisher</dt><dd>${str(p.publisher) || "Unknown"}</dd>
        </dl>
        <p>${p.paused ? "RGW paused this startup entry until you decide. If you didn't just install something, block it." : "Review this startup entry. If you didn't just install something, block it."}</p>
        <div class="btn-row">${btn("Block it", "alertBlock", "", "btn-primary")}${btn("Allow", "alertAllow", "")}${btn("Details", "alertDetails", "")}</div>`;
    }
    return h`<div class="dp-backdrop dp-alert-back" data-dpa="alertBack">
      <div class="dp-dialog dp-alert dp-alert-${a.kind}" role="alertdialog" aria-labelledby="dp-alert-title">
        <button type="button" class="dp-x" data-dpa="alertClose" aria-label="Close">${ICON.close()}</button>
        <div class="dp-alert-ico">${a.kind === "guard" ? ICON.cross() : ICON.power()}</div>
        ${body}
      </div></div>`;
  }

  function modalSpec(m) {
    var f = m.finding !== undefined ? S.findings[m.finding] : null;
    var q = m.quar !== undefined ? S.quar[m.quar] : null;
    var r = m.row !== undefined ? rows[m.row] : null;
    switch (m.op) {
      case "q":
        return {
          title: f.startup ? "Disable " + f.title + " at startup?" : "Quarantine " + f.title + "?", confirm: f.startup ? "Disable at startup" : "Quarantine", path: f.path,
          body: f.startup
            ? "RGW turns off this startup entry so it no longer launches with Windows. The file itself stays where it is, and you can turn the entry back on in Startup & access anytime."
            : "RGW moves the file to a locked folder and removes its startup entry. It can't run from there. You can restore it from Quarantine anytime.",
        };
      case "r":
        return { title: "Remove " + f.title + " permanently?", confirm: "Remove", path: f.path, input: true, body: "The file is deleted and can't be restored. If you're not sure what it is, Quarantine is the safer choice." };
      case "i":
        return { title: "Ignore " + f.title + "?", confirm: "Ignore / allow", path: f.path, body: "RGW will stop flagging this " + (f.kind === "modified" ? "change" : "file") + ". Only do this if you know exactly what it is. You can undo it from the results." };
      case "d":
        return { title: "Disable " + r.name + " at startup?", confirm: "Disable", body: "It won't launch with Windows anymore. Nothing is deleted, and you can turn it back on here." };
      case "restore":
        return { title: "Restore " + q.name + "?", confirm: "Restore", path: q.path, body: "The file goes back to its original folder and can run again. Only restore it if you're sure it's safe." };
      case "purge":
        return { title: "Delete " + q.name + " permanently?", confirm: "Delete permanently", path: q.path, danger: true, body: "This can't be undone." };
      case "repair":
        return { title: "Repair Discord", confirm: "Start repair", repair: true };
    }
    return null;
  }

  function repairBody() {
    return h`<p>A guided clean reinstall. RGW walks you through it step by step:</p>
      <ol class="dp-how">
        <li><b>Close Discord.</b> RGW closes it for you, including the tray icon.</li>
        <li><b>Clean the tampered file.</b> RGW moves the tampered file and anything planted next to it into Quarantine, then puts the clean file back. Quarantine can be undone.</li>
        <li><b>Reinstall only if asked.</b> If RGW says a Discord core file is missing, download Discord from ${MAIN_DOMAIN} in your browser and install it.</li>
        <li><b>Open Discord and sign in</b>, then continue with the Recovery wizard.</li>
      </ol>
      <p class="dp-muted">Your servers, friends and messages are stored by Discord, not on this PC.</p>`;
  }

  function modalView() {
    var m = S.modal;
    if (!m) return "";
    var spec = modalSpec(m);
    if (!spec) return "";
    var ready = !spec.input || str(m.text).trim().toUpperCase() === "REMOVE";
    return h`<div class="dp-backdrop" data-dpa="modalBack">
      <div class="dp-dialog" role="dialog" aria-modal="true" aria-labelledby="dp-modal-title">
        <h2 class="dp-h2" id="dp-modal-title">${spec.title}</h2>
        ${spec.repair ? repairBody() : h`<p>${spec.body}</p>`}
        ${spec.path ? h`<div class="dp-pathbox mono">${spec.path}</div>` : ""}
        ${spec.input ? h`<label class="dp-confirm-label">Type REMOVE to confirm<input class="input mono" data-dpf="confirm" type="text" spellcheck="false" autocomplete="off" value="${str(m.text)}"></label>` : ""}
        <div class="modal-actions">${btn("Cancel", "modalClose", "")}${btn(spec.confirm, "modalOk", "", spec.danger || spec.input ? "btn-primary dp-btn-danger" : "btn-primary", (ready ? "" : " disabled") + ' data-dpconfirm="1"')}</div>
      </div></div>`;
  }

  function page() {
    var render = RENDERERS[S.view] || overviewView;
    return h`<div class="dp-page">
      <header class="dp-header"><div class="dp-logo">${ICON.shield()}</div>
        <div><h1 class="page-title">Discord Protection</h1><p class="page-sub">RGW hunts down token stealers hiding on your PC. Find it, remove it, kick the thief out.</p></div></header>
      ${tabsBar()}
      <div class="dp-view dp-view-${S.view}">${render()}</div>
      ${alertView()}${modalView()}
    </div>`;
  }

  // ---- painting ------------------------------------------------------------------------------

  var TINTS = ["#5865f2", "#3ba55d", "#faa81a", "#ed4245", "#eb459e", "#00a8fc", "#9b59b6", "#1abc9c"];

  function render() {
    report();
    var host = hostEl();
    if (!host) return;
    var doc = host.ownerDocument;
    var active = doc.activeElement;
    var keep = null;
    if (active && host.contains(active) && active.dataset && active.dataset.dpf) {
      keep = { f: active.dataset.dpf, a: active.selectionStart, b: active.selectionEnd };
    }
    host.innerHTML = page().s;
    // Widths and colours by script: the markup has no inline styles.
    host.querySelectorAll("[data-w]").forEach(function (el) {
      var w = Math.max(0, Math.min(100, Number(el.dataset.w) || 0));
      el.style.width = w + "%";
    });
    host.querySelectorAll("[data-ring]").forEach(function (el) {
      var v = Math.max(0, Math.min(100, Number(el.dataset.ring) || 0));
      var fg = el.querySelector(".dp-ring-fg");
      var len = 2 * Math.PI * 52;
      if (fg) {
        fg.style.strokeDasharray = String(len);
        fg.style.strokeDashoffset = String(len * (1 - v / 100));
      }
    });
    host.querySelectorAll("[data-tint]").forEach(function (el) {
      var s = el.dataset.tint, n = 0;
      for (var i = 0; i < s.length; i++) n = (n * 31 + s.charCodeAt(i)) >>> 0;
      el.style.setProperty("--tint", TINTS[n % TINTS.length]);
    });
    var focused = false;
    if (keep) {
      var el = host.querySelector('[data-dpf="' + keep.f + '"]');
      if (el) {
        el.focus();
        try {
          el.setSelectionRange(keep.a, keep.b);
        } catch (e) {
          /* not a text field */
        }
        focused = true;
      }
    }
    if (S.modal && !focused) {
      var target = host.querySelector('.dp-dialog [data-dpf="confirm"]') || host.querySelector("[data-dpconfirm]");
      if (target && !host.querySelector(".dp-dialog").contains(doc.activeElement)) target.focus();
    }
  }

  function setState(patch) {
    if (patch && typeof patch === "object") for (var k in patch) if (Object.prototype.hasOwnProperty.call(patch, k)) S[k] = patch[k];
    render();
  }

  // ---- actions --------------------------------------------------------------------------------

  function startScan() {
    S.prog = [0, 0, 0, 0];
    cur = ["", "", "", ""];
    S.view = "scanning";
    native("dpScan");
    render();
  }

  function showView(view) {
    S.modal = null;
    S.view = view;
    if (view === "quarantine") native("dpQuarantineList");
    if (view === "startup") native("dpStartupList");
    render();
  }

  // "Repair Discord": for the given finding, else the first open "modified" one.
  function openRepair(index) {
    var f = index !== undefined && index !== "" ? S.findings[Number(index)] : null;
    if (!f) {
      var i = S.findings.findIndex(function (x) { return x.kind === "modified" && !x.done; });
      if (i < 0) {
        toast("No changed Discord files found yet. Run a scan first; if Discord was modified, Repair shows up in the results.", "inf");
        return;
      }
      index = i;
    }
    S.modal = { op: "repair", finding: Number(index) };
    render();
  }

  function disableEntry(id, name, from) {
    lastName = name;
    pendingDisable[id] = { from: from, name: name };
    native("dpStartupDisable", { key: id });
  }

  function confirmModal() {
    var m = S.modal;
    if (!m) return;
    var f = m.finding !== undefined ? S.findings[m.finding] : null;
    S.modal = null;
    switch (m.op) {
      case "q":
        if (f && f.startup && str(f.startup.id)) disableEntry(str(f.startup.id), f.title, "finding");
        else toast("This finding has no startup entry to turn off.", "inf");
        break;
      case "r":
        if (str(m.text).trim().toUpperCase() !== "REMOVE") return;
        toast("RGW never permanently deletes user files in this build. Use Quarantine (restorable) instead.", "inf");
        break;
      case "i":
        f.done = "i";
        native("dpIgnore", { key: f.id });
        toast(f.title + " won't be flagged again.", "inf");
        break;
      case "d": {
        var r = rows[m.row];
        if (r) disableEntry(r.id, r.name, "row");
        break;
      }
      case "restore":
        if (S.quar[m.quar]) native("dpQuarantineRestore", { key: S.quar[m.quar].id });
        break;
      case "purge":
        toast("Permanent delete is disabled in this build. Items stay in Quarantine so you can undo.", "inf");
        break;
      case "repair": {
        var path = f && f.path;
        if (!path) {
          var first = S.findings.find(function (x) { return x.kind === "modified"; });
          path = first && first.path;
        }
        if (path) native("dpRepair", { key: path, user: "1" });
        else toast("No Discord core path to repair.", "inf");
        break;
      }
    }
    render();
  }

  function closeAlert() {
    S.alert = null;
  }

  var ACTIONS = {
    tab: function (arg) { showView(arg); },
    view: function (arg) { S.modal = null; S.view = arg; render(); },
    scan: function () { startScan(); },
    set: function (arg) {
      var on = arg === "guard" ? !S.guard : !S.swatch;
      if (arg === "guard") S.guard = on;
      else S.swatch = on;
      native("dpSet", { key: arg, user: on ? "1" : "0" });
      render();
    },
    filter: function (arg) { S.sFilter = arg; render(); },
    modal: function (arg) {
      var parts = String(arg).split(":");
      var op = parts[0], i = Number(parts[1]);
      var m = { op: op, text: "" };
      if (op === "q" || op === "r" || op === "i") m.finding = i;
      else if (op === "d") m.row = i;
      else m.quar = i;
      S.modal = m;
      render();
    },
    modalClose: function () { S.modal = null; render(); },
    modalOk: function () { confirmModal(); },
    repair: function (arg) { openRepair(arg); },
    repairAny: function () { openRepair(); },
    undo: function (arg) { var f = S.findings[Number(arg)]; if (f) f.done = null; render(); },
    enable: function (arg) {
      var r = rows[Number(arg)];
      if (!r) return;
      if (r.id) native("dpStartupEnable", { key: r.id });
      else S.disabled.delete(r.id);
      render();
    },
    sample: function (arg) { S.link = arg; S.verdict = checkLink(arg); render(); },
    scanner: function (arg) {
      native("dpOpenScanner", { key: arg });
      toast("Opening " + arg + " in your browser.", "inf");
    },
    wGo: function (arg) { S.wStep = Number(arg); render(); },
    wBack: function () { if (S.wStep > 0) S.wStep--; render(); },
    wNext: function () { S.steps.add(S.wStep); S.wStep = nextStep(S.steps, S.wStep); render(); },
    wReset: function () { S.steps = new Set(); S.wStep = 0; render(); },
    alertClose: function () { closeAlert(); render(); },
    alertRecovery: function () { closeAlert(); S.wStep = 0; showView("recovery"); },
    alertScan: function () { closeAlert(); startScan(); },
    alertBlock: function () {
      var p = lastStartup || {};
      closeAlert();
      if (str(p.id)) disableEntry(str(p.id), str(p.name) || "Entry", "alert");
      render();
    },
    alertAllow: function () {
      var p = lastStartup || {};
      closeAlert();
      native("dpStartupAllow", { key: str(p.id) });
      if (p.paused) native("dpStartupEnable", { key: str(p.id) });
      toast((str(p.name) || "Entry") + " allowed to start with Windows.", "inf");
      render();
    },
    alertDetails: function () { closeAlert(); S.sFilter = "flagged"; showView("startup"); },
  };

  function inHost(target) {
    var host = hostEl();
    return host && target && host.contains(target) ? host : null;
  }

  function onClick(e) {
    if (!inHost(e.target)) return;
    var el = e.target.closest("[data-dpa]");
    if (!el || el.disabled) return;
    var act = el.dataset.dpa;
    // A backdrop closes only when the click lands on the backdrop itself.
    if (act === "modalBack" || act === "alertBack") {
      if (e.target !== el) return;
      if (act === "modalBack") S.modal = null;
      else closeAlert();
      render();
      return;
    }
    var fn = ACTIONS[act];
    if (!fn) return;
    e.preventDefault();
    fn(el.dataset.arg === undefined ? "" : el.dataset.arg);
  }

  function onInput(e) {
    if (!inHost(e.target)) return;
    var f = e.target.dataset && e.target.dataset.dpf;
    if (f === "link") S.link = e.target.value;
    else if (f === "confirm" && S.modal) {
      S.modal.text = e.target.value;
      var ok = e.target.value.trim().toUpperCase() === "REMOVE";
      var b = hostEl().querySelector("[data-dpconfirm]");
      if (b) b.disabled = !ok;
    }
  }

  function onSubmit(e) {
    if (!inHost(e.target)) return;
    e.preventDefault();
    if (e.target.dataset && e.target.dataset.dpform === "link") {
      var input = e.target.querySelector('[data-dpf="link"]');
      if (input) S.link = input.value;
      S.verdict = checkLink(S.link);
      render();
    }
  }

  function onKey(e) {
    if (e.key !== "Escape" || !hostEl()) return;
    if (S.modal) S.modal = null;
    else if (S.alert) closeAlert();
    else return;
    render();
  }

  // ---- events from the native side -------------------------------------------------------------

  function onDisableAnswer(p) {
    var id = str(p.id);
    var asked = pendingDisable[id];
    delete pendingDisable[id];
    if (p.ok) {
      S.disabled.add(id);
      S.findings.forEach(function (f) {
        if (f.startup && str(f.startup.id) === id && !f.done) f.done = "q";
      });
      if (asked && asked.from === "alert") toast(asked.name + " won't start with Windows. Undo it in Startup & access.", "ok");
      else toast("Won't start with Windows. Undo anytime.", "ok");
      report("Discord Protection: " + (asked ? asked.name : "startup entry") + " turned off at startup", "ok");
    } else {
      toast(str(p.error) || "Could not disable.", "inf");
      report("Discord Protection: could not turn off " + (asked ? asked.name : "the startup entry") + ": " + (str(p.error) || "unknown error"), "bad");
    }
    native("dpStartupList");
  }

  function onMessage(m) {
    if (!m || m.type !== "dp") return;
    var ev = m.ev;
    var p = m.payload && typeof m.payload === "object" ? m.payload : {};
    switch (ev) {
      case "guardStatus":
        S.guardError = p.running ? "" : str(p.error);
        break;
      case "state":
        applyState(p);
        if (p.lastScan !== undefined && p.lastScan !== null) S.lastScan = str(p.lastScan);
        break;
      case "toast":
        toast(str(p.body) || str(p.title) || "Done", p.kind === "wn" ? "inf" : "ok");
        return;
      case "scanProgress":
        applyProgress(S.prog, cur, p);
        S.view = "scanning";
        break;
      case "scanResult":
        if (!p.ok) {
          toast(str(p.error) || "Scan failed.", "inf");
          report("Discord Protection scan failed: " + (str(p.error) || "unknown error"), "bad");
          S.view = "overview";
          break;
        }
        if (p.lastScan) S.lastScan = str(p.lastScan);
        else {
          var d = new Date();
          S.lastScan = "Today " + d.getHours() + ":" + String(d.getMinutes()).padStart(2, "0");
        }
        S.findings = (Array.isArray(p.findings) ? p.findings : []).map(mapFinding);
        if (typeof p.startupCount === "number") S.startupCount = p.startupCount;
        var checks = p.checks && typeof p.checks === "object" ? p.checks : {};
        scanFacts = { cores: Array.isArray(p.cores) ? p.cores.length : null, rules: str(checks.rules), defender: str(checks.defender) };
        S.result = S.findings.length ? "found" : "clean";
        report(S.findings.length ? "Discord Protection scan: " + statusOf().title : "Discord Protection scan: no known token stealers found", S.findings.length ? "warn" : "ok");
        if (p.state && typeof p.state === "object") applyState(p.state);
        S.view = "results";
        break;
      case "guardAlert":
      case "startupAlert":
        S.alert = { kind: ev === "guardAlert" ? "guard" : "startup", payload: p };
        if (ev === "guardAlert") report("Discord Guard: Discord's files were changed" + (p.restored !== false ? "; the clean file was put back" : ""), "bad");
        else report("Startup watch: " + (str(p.name) || "a program") + (p.paused ? " tried to start with Windows and was paused" : " was added to startup"), "warn");
        if (ev === "guardAlert") {
          lastGuard = p;
          native("dpQuarantineList"); // an automatic repair moves the changed file into quarantine
        }
        else lastStartup = p;
        S.view = "overview";
        if (!hostEl() && typeof W.__RGW_DP_OPEN === "function") {
          try {
            W.__RGW_DP_OPEN();
          } catch (e) {
            /* the main page could not switch; the alert waits for the next visit */
          }
        }
        break;
      case "restore":
      case "repair":
        if (p.needClose) {
          toast("Close Discord first (tray icon → Quit Discord), then try again.", "inf");
          return;
        }
        if (!p.ok) {
          toast(str(p.error) || "Repair failed.", "inf");
          report("Discord Protection: repair failed: " + (str(p.error) || "unknown error"), "bad");
          break;
        }
        report("Discord Protection: Discord core repaired, the changed files are in quarantine" + (str(p.error) ? " (" + str(p.error) + ")" : ""), str(p.error) ? "warn" : "ok");
        var path = str(p.path);
        native("dpQuarantineList"); // a repair moves files into quarantine
        S.findings.forEach(function (f) {
          if (path && (f.path === path || f.id.slice(-path.length) === path)) f.done = "rep";
        });
        // Done, but not all of it (a file beside the loader could not be moved): say what is left.
        if (str(p.error)) toast(str(p.error), "inf");
        else if (p.coreAsarMissing) toast("Clean file restored, but core.asar is missing — install Discord from " + MAIN_DOMAIN + ".", "inf");
        else toast("Discord core repaired. Change your password next.", "ok");
        S.steps.add(1);
        break;
      case "closeDiscord":
        if (p.stillRunning) toast(str(p.error) || "Quit Discord from the tray icon.", "inf");
        else toast("Discord closed.", "ok");
        return;
      case "startupList":
        if (!Array.isArray(p.entries)) return;
        rows = p.entries.map(mapStartupRow);
        S.startupLoaded = true;
        S.disabled = new Set(rows.filter(function (r) { return !r.enabled; }).map(function (r) { return r.id; }));
        break;
      case "startupDisable":
        onDisableAnswer(p);
        break;
      case "startupEnable":
        if (p.ok) {
          S.disabled.delete(str(p.id));
          toast("Will start with Windows again.", "ok");
          report("Discord Protection: startup entry turned back on", "ok");
        } else toast(str(p.error) || "Could not enable.", "inf");
        native("dpStartupList");
        break;
      case "quarantineList":
        if (!Array.isArray(p.items)) return;
        S.quar = p.items.map(mapQuarRow);
        S.quarCount = S.quar.length;
        S.quarLoaded = true;
        break;
      case "quarantineRestore":
        if (p.ok) toast(p.guardWatches ? "Restored. Discord Guard leaves this file as it is now and watches it for changes from now on." : "Restored.", "ok");
        else toast(str(p.error) || "Restore failed.", "inf");
        report(p.ok ? "Discord Protection: restored from quarantine" : "Discord Protection: restore failed: " + (str(p.error) || "unknown error"), p.ok ? "ok" : "bad");
        native("dpQuarantineList");
        return;
      case "defenderResult":
        if (p.ok) toast(p.threatsHint ? "Defender reported something — open Windows Security." : "Defender scan finished.", "ok");
        else toast(str(p.error) || "Defender unavailable.", "inf");
        report(p.ok ? (p.threatsHint ? "Defender scan: something was reported, open Windows Security" : "Defender scan finished") : "Defender scan did not run: " + (str(p.error) || "unavailable"), p.ok && !p.threatsHint ? "ok" : "bad");
        return;
      case "openScanner":
        if (p.ok === false) toast(str(p.error) || "Could not open the browser.", "inf");
        return;
      default:
        return;
    }
    render();
  }

  // ---- mounting ------------------------------------------------------------------------------

  function hasChannel() {
    var wv = W.chrome && W.chrome.webview;
    return !!(wv && typeof wv.postMessage === "function");
  }

  var listening = false;

  function mount(host) {
    if (host) {
      W.__RGW_DP_HOST = host;
      host.classList.add("dp-root");
    }
    if (!listening && W.document) {
      listening = true;
      W.document.addEventListener("click", onClick);
      W.document.addEventListener("input", onInput);
      W.document.addEventListener("submit", onSubmit);
      W.document.addEventListener("keydown", onKey);
    }
    render();
    if (!hasChannel()) return;
    var now = Date.now();
    if (!mounted) {
      mounted = true;
      lastAsk = now;
      native("dpUiReady");
      native("dpQuarantineList");
      return;
    }
    if (now - lastAsk < 5000) return;
    lastAsk = now;
    native("dpGetState");
    if (S.view === "quarantine") native("dpQuarantineList");
    if (S.view === "startup") native("dpStartupList");
  }

  W.RGWDiscordProtect = {
    mount: mount,
    onMessage: onMessage,
    render: render,
    setState: setState,
    S: S,
    checkLink: checkLink,
    native: native,
    NATIVE: hasChannel(),
    EMBED: true,
    // The pure logic, for tests.
    logic: { visible: visible, summary: summary, checkLink: checkLink, parseSize: parseSize, sizeSum: sizeSum, applyProgress: applyProgress, nextStep: nextStep, mapStartupRow: mapStartupRow, mapFinding: mapFinding, OFFICIAL_DOMAINS: OFFICIAL_DOMAINS, SHORTENERS: SHORTENERS, SAMPLE_LINKS: SAMPLE_LINKS },
  };
})();
