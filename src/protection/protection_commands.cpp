// The tab's commands, the status message and the full protection scan.
#include <set>

#include "common/text.hpp"
#include "protection/defender.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_json.hpp"
#include "protection/protect_quarantine.hpp"
#include "protection/protection.hpp"
#include "protection/repair.hpp"

namespace rgw::protection {

namespace {

bool flagOn(const std::string& user) {
    // The match is exact: an empty string, "True" or "yes" all count as off.
    return user == "1" || user == "true";
}

// The page sends just the key. The address that gets opened comes from this table, so an unlisted
// key opens nothing.
struct Scanner {
    const char* key;  // the vendor's web domain, as the page sends it
    const char* url;
};

constexpr Scanner kScanners[] = {
    {"malwarebytes.com", "https://www.malwarebytes.com/mwb-download"},
    {"eset.com", "https://www.eset.com/int/home/online-scanner/"},
    {"emsisoft.com", "https://www.emsisoft.com/en/home/emergency-kit/"},
};

// {"ok":…,"id":…,"error":…}
std::string idAnswer(bool ok, const std::string& id, const std::string& error) {
    std::string out = "{\"ok\":";
    out += jsonBool(ok);
    out += ",\"id\":" + dpQuote(id) + ",\"error\":" + dpQuote(error) + "}";
    return out;
}

// One record as the quarantine log writes it.
std::string itemJson(const QuarantineItem& item) {
    const std::string log = quarantineLogText({item});  // "[\n" record "\n]\n"
    // Cuts 2 characters from the front and 3 from the back: a 20-character record gives a
    // 25-character log, and 25 - 5 leaves the 20. If quarantineLogText changes its wrapping, these
    // numbers must change with it.
    return log.substr(2, log.size() - 5);
}

// ---- findings ----------------------------------------------------------------------

struct Finding {
    // Plain text, quoted when findingJson writes it. The id is also what dpIgnore stores and the
    // scan looks up, so changing how ids are built would bring ignored findings back.
    std::string id, kind, sev, title, sub, path, publisher, signedText, size, seen;
    std::vector<std::string> why;
    // One optional extra field. extraJson is already JSON, unlike the other strings here.
    std::string extraKey, extraJson;
};

std::string findingJson(const Finding& f) {
    std::string why;
    for (const auto& w : f.why) appendJsonItem(why, dpQuote(w));
    std::string out = "{\"id\":";
    out += dpQuote(f.id);
    out += ",\"kind\":" + dpQuote(f.kind) + ",\"sev\":" + dpQuote(f.sev) + ",\"title\":" + dpQuote(f.title) +
           ",\"sub\":" + dpQuote(f.sub) + ",\"path\":" + dpQuote(f.path) + ",\"publisher\":" + dpQuote(f.publisher) +
           ",\"signed\":" + dpQuote(f.signedText) + ",\"size\":" + dpQuote(f.size) + ",\"seen\":" + dpQuote(f.seen) +
           ",\"why\":[" + why + "]";
    if (!f.extraKey.empty()) {
        out += ',';
        out += dpQuote(f.extraKey);
        out += ':';
        // Written without quoting, so it must be one complete JSON value. An empty extraJson with
        // a key set would break the whole message.
        out += f.extraJson;
    }
    out += "}";
    return out;
}

std::string changedText(Protection& p, int64_t mtime) {
    const std::string t = timeText(p.pc.clock, mtime);
    // An unknown time stays empty, so the page doesn't show the word "Changed" with nothing after
    // it.
    if (t.empty()) return t;
    std::string out = "Changed ";
    out += t;
    return out;
}

// Builds the finding for an install that tampered() flagged. Each reason below is tested on its
// own, so one install can list several, such as altered contents together with a missing
// core.asar.
Finding modifiedFinding(Protection& p, const DiscordInstall& in) {
    Finding f;
    f.id = "core:";
    f.id += in.path;
    f.kind = "modified", f.sev = "High";
    f.title = in.flavor;
    f.title += " was modified";
    f.sub = "One of Discord's own files doesn't match the clean copy";
    f.path = in.path;
    f.publisher = "Discord Inc. (original file)";
    f.signedText = "mod";
    f.size = sizeText(in.size);
    f.seen = changedText(p, in.mtime);
    // A missing index.js gets no reason here, since there are no contents to compare. Such an
    // install can still be reported through a redirected package.json.
    if (in.exists && !in.clean)
        f.why.push_back(in.oversize ? "File is much larger than Discord's clean one-liner (~40 bytes)."
                                    : "Contents don't match Discord's clean index.js (module.exports = "
                                      "require('./core.asar');).");
    if (in.mainHijacked)
        f.why.push_back("package.json makes Discord's core load " + in.main +
                        " instead of index.js (Repair puts the clean package.json back).");
    if (in.linked)
        f.why.push_back(
            "This Discord folder is a link to another folder. RGW won't write through it: reinstall "
            "Discord from discord.com.");
    if (!in.extras.empty())
        f.why.push_back(std::to_string(in.extras.size()) +
                        " unknown script/program file(s) next to index.js (Repair moves them to quarantine).");
    if (!in.coreAsar) f.why.push_back("core.asar is missing \u2014 a clean reinstall from discord.com is needed.");
    f.extraKey = "core";
    // The full install record travels with the finding under "core", next to the display texts.
    f.extraJson = installToJson(p, in);
    return f;
}

// Called once for each extra file, and only when tampered() is false for the install. The first
// reason in why depends on that, as it tells the user that index.js is clean.
Finding reviewFinding(Protection& p, const DiscordInstall& in, const DiscordExtra& extra) {
    Finding f;
    f.id = "extra:";
    f.id += extra.path;
    f.kind = "review", f.sev = "Low";
    f.title = fileName(extra.path);
    f.sub = "Unknown file next to ";
    f.sub += in.flavor;
    f.sub += "'s core index.js. Review only. RGW won't change it.";
    f.path = extra.path;
    f.publisher = "Unknown";
    f.signedText = "unknown";
    const platform::PathStatus st = p.pc.files.status(extra.path);
    // Anything that isn't a plain file, such as a folder or a path that has since gone, is shown
    // with size 0.
    f.size = sizeText(st.type == platform::PathType::File ? st.size : 0);
    f.seen = changedText(p, st.modified);
    f.why = {"index.js is clean, so this file isn't being loaded by Discord's core.",
             "Discord doesn't normally ship script/program files here. If you didn't add it, get a second opinion."};
    return f;
}

// A program signed by a valid publisher in a usual place is no finding, new or not.
bool qualifies(const StartupEntry& e) {
    // An entry without flags has nothing to explain to the user, and a vouched one is accepted, so
    // neither gets as far as the tests below.
    if (e.flags.empty() || e.vouched) return false;
    // One of these is enough. A flagged entry that is old, signed "yes", in a usual place and has
    // its target present is left out.
    return e.isNew || e.targetMissing || e.signedText != "yes" || e.suspiciousPlace;
}

// How likely harm is: a standard user's stealer can only write where any
// program of the user can (AppData, Temp, Downloads), never Program Files.
const char* startupSeverity(const StartupEntry& e) {
    // Any value but "yes" counts as unproven, so a signature that couldn't be determined is
    // treated like a missing one.
    const bool unproven = e.signedText != "yes";
    // For an unproven program in a suspicious place, being new or oddly named gives High,
    // otherwise Medium. In a usual place it is Medium if new and Low if not. A signed entry is Low
    // even when new.
    if (unproven && e.suspiciousPlace) return e.isNew || isOddName(e.name) ? "High" : "Medium";
    if (unproven && e.isNew) return "Medium";
    return "Low";
}

Finding startupFinding(const StartupEntry& e) {
    Finding f;
    f.id = e.id;
    f.kind = "startup";
    f.sev = startupSeverity(e);
    f.title = e.name;
    f.sub = e.flags.empty() ? "Startup entry" : e.flags.front();
    // Without a resolved path the raw command is shown, so the user still sees what would run.
    f.path = e.path.empty() ? e.command : e.path;
    f.publisher = e.publisher.empty() ? "Unknown" : e.publisher;
    f.signedText = e.signedText;
    // For startup entries this field carries the place the entry was found, not a time as in the
    // file findings.
    f.seen = e.location;
    f.why = e.flags;
    f.extraKey = "startup";
    f.extraJson = startupEntryToJson(e);
    return f;
}

}  // namespace

// ---- status and settings --------------------------------------------------------------

std::string Protection::statusJson() {
    // The settings say what the user wants, while guardRunning and startupWatchRunning say what is
    // happening now. The two can differ, so the message carries both.
    const ProtectionSettings s = loadSettings();
    const auto installs = findDiscordInstalls(*this);
    size_t tampered = 0;
    // tampered() counts as 1 when true, so this adds up the affected installs.
    for (const auto& in : installs) tampered += in.tampered();
    std::string out = "{\"guard\":";
    out += jsonBool(s.guard);
    out += ",\"autoRestore\":" + jsonBool(s.autoRestore) + ",\"startupWatch\":" + jsonBool(s.startupWatch) +
           ",\"pauseNewStartup\":" + jsonBool(s.pauseNewStartup) + ",\"guardRunning\":" + jsonBool(guard.running());
    // Only while the guard cannot watch: the tab shows why.
    const std::string why = guard.failure();
    if (!why.empty()) out += ",\"guardError\":" + dpQuote(why);
    out += ",\"startupWatchRunning\":" + jsonBool(startup.watchRunning()) +
           ",\"discordRunning\":" + jsonBool(!findDiscordProcesses(*this).empty()) +
           ",\"coresFound\":" + std::to_string(installs.size()) + ",\"coresTampered\":" + std::to_string(tampered) +
           ",\"quarantineCount\":" + std::to_string(quarantineCount(*this)) + "}";
    return out;
}

// Brings the guard and the startup watch in line with the settings. It runs each time the page
// asks for the state, so start and stop must cope with being called when nothing has changed.
void Protection::applySettings(const ProtectionSettings& s) {
    if (s.guard)
        guard.start(s.autoRestore);
    else
        guard.stop();
    if (s.startupWatch)
        startup.watchStart(s.pauseNewStartup);
    else
        startup.watchStop();
}

// ---- commands ------------------------------------------------------------------------------

void Protection::command(const std::string& cmd, const std::string& key, const std::string& user) {
    if (cmd == "dpUiReady" || cmd == "dpGetState") {
        // Program start handles just the guard, so the startup watch first starts here, when the
        // page reports ready or asks for the state.
        applySettings(loadSettings());
        events.push("state", statusJson());
    } else if (cmd == "dpSet") {
        const bool on = flagOn(user);
        // The change runs inside this call, under the settings lock, so capturing by reference is
        // fine. An unknown key changes no setting, and the page still gets the current state as
        // its answer.
        const ProtectionSettings s = updateSettings([&](ProtectionSettings& s) {
            if (key == "guard")
                s.guard = on;
            else if (key == "swatch" || key == "startupWatch")
                s.startupWatch = on;
            else if (key == "autoRestore")
                s.autoRestore = on;
            else if (key == "pauseNewStartup")
                s.pauseNewStartup = on;
        });
        // Only the part that was switched is started or stopped. The other options come from s,
        // the settings just updated, so turning the guard on keeps the user's autoRestore choice.
        if (key == "guard") {
            if (on)
                guard.start(s.autoRestore);
            else
                guard.stop();
        } else if (key == "swatch" || key == "startupWatch") {
            if (on)
                startup.watchStart(s.pauseNewStartup);
            else
                startup.watchStop();
        } else if (key == "autoRestore") {
            guard.setAutoRestore(on);
        }
        events.push("state", statusJson());
    } else if (cmd == "dpScan") {
        startScan();
    } else if (cmd == "dpCloseDiscord") {
        closeDiscordAsync();
    } else if (cmd == "dpRestore") {
        restoreAsync(key, flagOn(user));
    } else if (cmd == "dpRepair") {
        repairAsync(key, flagOn(user));
    } else if (cmd == "dpStartupList") {
        // Signature checks of every program: never on the window's thread.
        runWorker([this] {
            std::string entries;
            for (const auto& e : startup.list()) appendJsonItem(entries, startupEntryToJson(e));
            events.push("startupList", "{\"ok\":true,\"entries\":[" + entries + "]}");
        });
    } else if (cmd == "dpStartupDisable" || cmd == "dpStartupEnable") {
        const bool disable = cmd == "dpStartupDisable";
        // key is copied into the job because command returns, and its string may be gone, before
        // the worker reads it. The same holds for the other jobs that use key.
        runWorker([this, key, disable] {
            std::string error;
            const bool ok = disable ? startup.disable(key, error) : startup.enable(key, error);
            events.push(disable ? "startupDisable" : "startupEnable", idAnswer(ok, key, error));
        });
    } else if (cmd == "dpStartupAllow") {
        runWorker([this, key] {
            startup.allow(key);
            events.push("startupAllow", "{\"ok\":true,\"id\":" + dpQuote(key) + "}");
        });
    } else if (cmd == "dpQuarantineList") {
        runWorker([this] {
            std::string items;
            // Runs on a worker because quarantine operations share one lock, and a long one would
            // otherwise hold up the caller.
            for (const auto& item : quarantineList(*this)) appendJsonItem(items, itemJson(item));
            events.push("quarantineList", "{\"ok\":true,\"items\":[" + items + "]}");
        });
    } else if (cmd == "dpQuarantineRestore") {
        runWorker([this, key] {
            std::string error;
            QuarantineItem item;
            const bool ok = quarantineRestore(*this, key, &error, &item);
            // The user chose to have this loader back (a client mod, say): the
            // guard leaves it as it is now and judges only a later change.
            DiscordInstall in;
            // The install is looked up after the restore, so its hash is that of the file just put
            // back. A restored file that belongs to no install, or leaves the install untampered,
            // needs no exemption.
            const bool exempt = ok && findInstall(*this, item.original, in) && in.tampered();
            if (exempt) guard.exempt(in.path, in.contentHash);
            std::string answer = idAnswer(ok, key, error);
            // Drops the closing brace so one more field fits: {"ok":true,...,"error":""} becomes
            // {"ok":true,...,"error":"","guardWatches":true}. That field is true only when an
            // exemption was set.
            answer.pop_back();
            answer += ",\"guardWatches\":" + jsonBool(exempt) + "}";
            events.push("quarantineRestore", answer);
        });
    } else if (cmd == "dpIgnore") {
        updateSettings([&](ProtectionSettings& s) {
            for (const auto& id : s.ignored)
                if (id == key) return;
            s.ignored.push_back(key);
        });
        events.push("ignored", "{\"ok\":true,\"id\":" + dpQuote(key) + "}");
    } else if (cmd == "dpOpenScanner") {
        // Points into the constant table, so it stays valid after the loop. Null means no key
        // matched.
        const Scanner* found = nullptr;
        for (const auto& s : kScanners)
            if (key == s.key) found = &s;
        if (!found) {
            events.push("openScanner", "{\"ok\":false,\"error\":\"Unknown scanner.\"}");
        } else {
            const bool ok = pc.shell.open(found->url);
            events.push("openScanner", "{\"ok\":" + jsonBool(ok) + ",\"site\":" + dpQuote(key) + "}");
        }
    } else if (cmd == "dpDefender") {
        startDefender(key.empty() ? "custom" : key);
    } else {
        // An unknown command is answered too, so a mismatch between page and program shows up as
        // an error event.
        std::string text = "Unknown Discord Protection command: ";
        text += cmd;
        events.push("error", "{\"error\":" + dpQuote(text) + "}");
    }
}

void Protection::startDefender(const std::string& mode) {
    // exchange sets the flag and returns its old value in one step, so of two requests at the same
    // moment just one starts a scan and the other gets the refusal.
    if (defenderRunning_.exchange(true)) {
        events.push("defenderResult", "{\"ok\":false,\"error\":\"A Defender scan is already running.\"}");
        return;
    }
    runWorker([this, mode] {
        std::string result;
        // runWorker swallows exceptions, so without this catch a failed scan would leave the flag
        // set and the page without a result.
        try {
            result = defenderScan(*this, mode);
        } catch (...) {
            result = "{\"ok\":false,\"error\":\"Defender scan failed to start.\"}";
        }
        // Cleared before the push, so a page that starts another scan as soon as it gets this
        // result isn't refused.
        defenderRunning_ = false;
        events.push("defenderResult", result);
    });
}

void Protection::startScan() {
    if (scanRunning_.exchange(true)) {
        events.push("scanResult", "{\"ok\":false,\"error\":\"A scan is already running.\"}");
        return;
    }
    runWorker([this] {
        try {
            // On success the scan clears scanRunning_ and sends the result itself. Only when it
            // throws is that done here.
            runProtectionScan();
        } catch (...) {
            scanRunning_ = false;
            events.push("scanResult", "{\"ok\":false,\"error\":\"Scan failed unexpectedly.\"}");
        }
    });
}

// ---- the full scan ----------------------------------------------------------------------------

void Protection::runProtectionScan() {
    auto progress = [this](int pct, const char* step, const char* label, const std::string& current) {
        std::string payload = "{\"pct\":";
        payload += std::to_string(pct);
        payload +=
            ",\"step\":" + dpQuote(step) + ",\"label\":" + dpQuote(label) + ",\"current\":" + dpQuote(current) + "}";
        events.push("scanProgress", payload);
    };
    const char* filesLabel = "Discord files check";
    progress(5, "files", filesLabel, "Looking for Discord installs\u2026");
    const auto installs = findDiscordInstalls(*this);
    const ProtectionSettings settings = loadSettings();
    // Taken once for the whole scan: an id ignored while it runs is left out from the next scan
    // on.
    const std::set<std::string> ignored(settings.ignored.begin(), settings.ignored.end());
    std::vector<Finding> findings;
    size_t loadersChecked = 0;
    for (size_t i = 0; i < installs.size(); ++i) {
        const DiscordInstall& in = installs[i];
        // Spreads the installs over 10 to 40 percent: three of them give 20, 30 and 40, below the
        // 45 of the next step. With no installs the loop doesn't run, so there is no division by
        // zero.
        progress(static_cast<int>(10 + (30 * (i + 1)) / installs.size()), "files", filesLabel, in.path);
        // With no index.js and no redirected package.json there is no loader to judge. The install
        // isn't counted as checked but still appears in "cores".
        if (!in.exists && !in.mainHijacked) continue;
        ++loadersChecked;
        if (in.tampered()) {
            Finding f = modifiedFinding(*this, in);
            if (!ignored.count(f.id)) findings.push_back(std::move(f));
            // Extra files of a tampered install get no findings of their own, because the modified
            // finding already gives their number.
            continue;
        }
        for (const auto& extra : in.extras) {
            Finding f = reviewFinding(*this, in, extra);
            if (!ignored.count(f.id)) findings.push_back(std::move(f));
        }
    }

    const char* startupLabel = "Startup programs review";
    progress(45, "startup", startupLabel, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    const auto entries = startup.list();
    // Read whole: a baseline past a few KB is as good as a short one.
    std::vector<std::string> baseline;
    // Only the returned state matters here; the names read are not used.
    const FileState baselineState = startup.readBaseline(baseline);
    for (const auto& e : entries) {
        std::string current = e.location;
        current += '\\';
        current += e.name;
        progress(55, "startup", startupLabel, current);
        if (qualifies(e) && !ignored.count(e.id)) findings.push_back(startupFinding(e));
    }
    // A baseline is written only when there is none or it can't be parsed. Replacing a good one at
    // each scan would make every new entry count as known.
    if (baselineState == FileState::Missing || baselineState == FileState::Unparseable)
        startup.saveBaselineFromInventory(entries);

    // Says what was compared: the loader check above is the rule that ran.
    std::string rules;
    // With nothing checked the text says so, rather than reporting a comparison of 0 loaders.
    if (loadersChecked == 0) {
        rules = "No Discord core loader to check";
    } else {
        rules = "Core loaders compared with Discord's stock line: ";
        rules += std::to_string(loadersChecked);
    }
    progress(75, "rules", "Known stealer rules", rules);

    const char* defenderLabel = "Windows Defender check";
    progress(90, "defender", defenderLabel, "Locating MpCmdRun.exe\u2026");
    const std::string tool = findDefenderTool(*this);
    progress(100, "defender", defenderLabel, tool.empty() ? "MpCmdRun.exe not found" : tool);
    // Only the tool was looked for; no Defender scan ran as part of this one.
    const std::string defender =
        tool.empty() ? "MpCmdRun.exe not found" : "MpCmdRun.exe found; no Defender scan was run by this check";

    std::string list;
    for (const auto& f : findings) appendJsonItem(list, findingJson(f));
    std::string cores;
    // Lists every install found, including clean and skipped ones, while "findings" holds just
    // what needs attention.
    for (const auto& in : installs) appendJsonItem(cores, installToJson(*this, in));
    std::string result = "{\"ok\":true,\"lastScan\":";
    result += dpQuote(timeText(pc.clock, pc.clock.unixNow()));
    result += ",\"findings\":[" + list + "],\"cores\":[" + cores +
              "],\"startupCount\":" + std::to_string(entries.size()) + ",\"defenderTool\":" + dpQuote(tool) +
              ",\"state\":" + statusJson() + ",\"checks\":{\"rules\":" + dpQuote(rules) +
              ",\"defender\":" + dpQuote(defender) + "}}";
    // Cleared once the whole message is built. If building it throws, startScan's handler still
    // sends a failure, and the page can start a new scan as soon as this result arrives.
    scanRunning_ = false;
    events.push("scanResult", result);
}

}  // namespace rgw::protection
