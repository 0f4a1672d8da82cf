/*
 * Connects the program to Equalizer APO by keeping one small include block in its config.txt and
 * writing the EQ text itself to a separate file that the block pulls in. Style and mix writes both
 * go through writeActive, which looks up the folders, detects what is installed, hooks config.txt
 * and only then replaces the active file. File work on the config runs under app.audio.apoFiles,
 * while the published state in app.audio is guarded by app.audio.lock, which is taken second and
 * briefly. The rest finds or downloads the installer, has the user confirm its exact bytes, runs
 * it elevated and opens the device selector.
 */
#include "audio/apo.hpp"

#include "common/hex.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "platform/crypto.hpp"
#include "services/https_client.hpp"

namespace rgw::apo {

using platform::FileError;
using platform::Hive;
using platform::PathType;

namespace {

// These four notes are exclusive. detectApo picks the first that fits, in the order missing, other
// stack, hooked, found.
constexpr const char* kNoteMissing = "Windows FX only. Install Equalizer APO (official) for RGW's per-game EQ.";
constexpr const char* kNoteOther =
    "Another APO stack is already on this PC. RGW will not overwrite it \u2014 Windows FX only.";
constexpr const char* kNoteHooked = "RGW EQ is hooked into Equalizer APO.";
constexpr const char* kNoteFound = "Equalizer APO found. Apply a game style to write RGW EQ.";

struct StyleEq {
    const char* style;
    const char* text;
};

// GraphicEQ takes pairs of frequency in Hz and gain in dB. Each Preamp is lower than the curve's
// highest boost, so no band ends above 0 dB: "steps" peaks at 4.5 with a preamp of -6, which
// leaves -1.5. Raise a band and the preamp has to go down with it.
constexpr StyleEq kStyleEqs[] = {
    {"steps",
     "Preamp: -6.0 dB\nGraphicEQ: 25 0; 40 -0.5; 63 -1; 100 -2; 160 -3.5; 250 -4; 400 -3; 630 -1; 1000 0.5; 1600 2; "
     "2500 4; 3150 4.5; 4000 3.5; 5000 2; 6300 0.5; 8000 -1; 10000 -2; 12500 -3; 16000 -4\n"},
    {"balanced",
     "Preamp: -3.5 dB\nGraphicEQ: 25 0; 40 0; 100 -1; 250 -2; 500 -1; 1000 0; 2000 1.5; 4000 2; 6300 0.5; 8000 0; "
     "16000 -1.5\n"},
    {"night",
     "Preamp: -4.5 dB\nGraphicEQ: 25 -1; 80 -2; 160 -3; 400 -1.5; 1000 0; 2500 2; 4000 2.5; 6300 0; 8000 -2; 12000 "
     "-3.5; 16000 -4\n"},
    {"stream", "Preamp: -1.5 dB\nGraphicEQ: 25 0; 100 0; 400 0; 1000 0.5; 2500 1; 4000 0.5; 8000 0; 16000 0\n"},
};

// A folder named by a registry value: a drive path with no "." or ".." steps.
bool plainFolder(const std::string& p) {
    // "D:\Audio" passes. "D:Audio", a relative path and a network path such as "\\server\share"
    // fail here.
    if (p.size() < 3 || !std::isalpha(static_cast<unsigned char>(p[0])) || p[1] != ':' || p[2] != '\\') return false;
    for (const auto& part : split(p.substr(3), '\\'))
        if (part == "." || part == "..") return false;
    return p.find_first_of("\"<>|?*\r\n") == std::string::npos;
}

// Stops at three characters so that a drive root keeps its backslash: "D:\APO\" becomes "D:\APO",
// but "D:\" stays, because "D:" alone would mean the current folder of that drive.
std::string trimmedFolder(std::string p) {
    while (p.size() > 3 && p.back() == '\\') p.pop_back();
    return p;
}

// A folder or any other kind of entry counts as well as a file.
bool exists(App& app, const std::string& path) {
    return app.pc.files.type(path) != PathType::None;
}

// Replaces the whole state at once, so a reader that takes the lock sees the flags and the note
// from the same detection.
void publish(App& app, const ApoState& s) {
    std::lock_guard lock(app.audio.lock);
    app.audio.apo = s;
}

}  // namespace

// Starts from Program Files and lets the registry override it. A usable InstallPath moves both
// folders, and ConfigPath then moves only the config folder: InstallPath "D:\APO" without a
// ConfigPath gives "D:\APO\config". A value that is empty or not a plain folder is ignored.
// Nothing is cached, so an install made while the program runs is found on the next call.
Paths paths(App& app) {
    const std::string fallback = app.pc.shell.knownFolder(platform::KnownFolder::ProgramFiles) + "\\EqualizerAPO";
    Paths p{fallback, fallback + "\\config"};
    auto& reg = app.pc.registry;
    const auto install = reg.get(Hive::LocalMachine, kRegistryKey, "InstallPath");
    if (install && !install->text.empty() && plainFolder(install->text)) {
        p.install = trimmedFolder(install->text);
        p.config = p.install + "\\config";
    }
    const auto config = reg.get(Hive::LocalMachine, kRegistryKey, "ConfigPath");
    if (config && !config->text.empty() && plainFolder(config->text)) p.config = trimmedFolder(config->text);
    return p;
}

namespace {

// '\r' counts as blank because the text is split at '\n' only, and a file with Windows line ends
// leaves one on each line. The result points into the caller's text.
std::string_view blankTrimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Spacing and letter case are ignored, so a retyped copy of our own include line is not mistaken
// for a line the user added.
bool ownInclude(std::string_view line) {
    return iequals(blankTrimmed(line), "Include: RGW\\active.txt");
}

}  // namespace

// Returns config with the current include block in it and writes nothing. With both markers in
// order, the old block is replaced in place and the user's own lines from inside it move to just
// after it. With a marker missing or the two reversed, the block goes in front and the existing
// text follows untouched. A block that already has the current form comes out identical, which
// lets hookLocked skip the write. kept may be null.
std::string hookedText(const std::string& config, size_t* kept) {
    if (kept) *kept = 0;
    const size_t begin = config.find(kBlockBegin);
    const size_t end = config.find(kBlockEnd);
    if (begin != std::string::npos && end != std::string::npos && begin < end) {
        const size_t innerFrom = begin + std::char_traits<char>::length(kBlockBegin);
        std::string keep;
        for (const auto& line : split(config.substr(innerFrom, end - innerFrom), '\n')) {
            // Blank lines and our own include are dropped, since the new block brings its own
            // include. Everything else is kept and counted, with its '\r' if it had one.
            if (blankTrimmed(line).empty() || ownInclude(line)) continue;
            keep += line;
            keep += "\n";
            if (kept) ++*kept;
        }
        std::string out = config.substr(0, begin);
        out += kIncludeBlock;
        // The end marker's own line break stays where it was.
        out.pop_back();
        std::string rest = config.substr(end + std::char_traits<char>::length(kBlockEnd));
        // For example, a block holding the include and "Preamp: -2 dB", followed by "Filter: ON",
        // becomes the fresh block, then "Preamp: -2 dB", then "Filter: ON". If the end marker is
        // the last thing in the file, it has no line break, so one is added first. Otherwise the
        // kept line would be glued to the marker.
        if (!keep.empty()) {
            // After the end marker's line.
            size_t at = rest.find('\n');
            if (at == std::string::npos) {
                rest += "\n";
                at = rest.size();
            } else {
                ++at;
            }
            rest.insert(at, keep);
        }
        out += rest;
        return out;
    }
    std::string out = kIncludeBlock;
    out += "\n";
    out += config;
    return out;
}

// Builds the words that select one device in the config. The endpoint's GUID is preferred because
// two devices can share a display name. The name is used only when the id does not have the
// expected shape.
std::string devicePattern(const std::string& endpointId, const std::string& name) {
    const std::string group = platform::endpointKeyName(endpointId);
    // {8-4-4-4-12 hex digits}: one word that names this endpoint alone.
    static const std::string shape = "{........-....-....-....-............}";
    // The length is compared first, so the loop never indexes past the end of group. A dot in
    // shape stands for one hex digit, and braces and hyphens must match exactly.
    bool guid = group.size() == shape.size();
    for (size_t i = 0; guid && i < shape.size(); ++i)
        guid = shape[i] == '.' ? std::isxdigit(static_cast<unsigned char>(group[i])) != 0 : group[i] == shape[i];
    if (guid) return group;
    // Brackets split words as blanks do: "Realtek(R)" gives "Realtek" and "R", both in "Realtek(R)".
    std::string plain = oneLine(name);
    // A semicolon separates patterns in an Equalizer APO Device line, so one left in the name
    // would split it in two. "Speakers (Realtek(R) Audio)" ends up as "Speakers Realtek R Audio",
    // with the double blanks removed by the loop below.
    for (char& ch : plain)
        if (ch == '(' || ch == ')' || ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == ';') ch = ' ';
    std::string words;
    for (const auto& w : split(plain, ' ')) {
        if (w.empty()) continue;
        if (!words.empty()) words += ' ';
        words += w;
    }
    return words;
}

ApoState detectApo(App& app) {
    const Paths p = paths(app);
    ApoState s;
    s.installed = exists(app, p.mainConfig()) || exists(app, p.engine());
    for (const auto& m : p.markers()) s.otherStack = s.otherStack || exists(app, m);
    // Judged by the presence of the active file, not by reading config.txt. That is why
    // hookApoConfig and writeActive set the flag themselves once they have succeeded.
    s.hooked = exists(app, p.active());
    s.note = !s.installed ? kNoteMissing : s.otherStack ? kNoteOther : s.hooked ? kNoteHooked : kNoteFound;
    publish(app, s);
    return s;
}

namespace {

// Reports a failed write of one of Equalizer APO's files; the old file stays whole.
void reportWriteFailure(App& app, const std::string& path, FileError err) {
    app.notices.issue("Could not write " + path + " (" + platform::fileErrorText(err) +
                      "). The previous file is unchanged.");
}

// With the files lock held.
bool hookLocked(App& app, const Paths& p) {
    // Detects again on its own, so a caller such as hookApoConfig needs no check first. This
    // refusal gives no notice, while the later ones explain themselves to the user.
    const ApoState s = detectApo(app);
    if (!s.installed || s.otherStack) return false;
    auto& files = app.pc.files;
    // A config.txt that is a link or junction points somewhere else: writing it
    // would either replace the link with a file or write wherever it points.
    const auto main = files.status(p.mainConfig());
    if (main.link) {
        app.notices.notice(p.mainConfig() +
                           " is a link. RGW did not hook into it; add \"Include: RGW\\active.txt\" "
                           "to the file it points to yourself.");
        return false;
    }
    // No hook without the backup of what was there before it.
    FileError err = files.createDirectories(p.own());
    const auto own = files.status(p.own());
    // Our folder must be a real directory. If it were a link, the backup and the EQ file would
    // land wherever it points.
    if (err == FileError::None && (own.type != PathType::Directory || own.link)) err = FileError::LinkOnTheWay;
    // The backup is made once. With one already there, later hooks leave it alone, so it keeps the
    // text from before the block was added. With no config.txt there is nothing to back up.
    if (err == FileError::None && files.type(p.backup()) == PathType::None && main.type == PathType::File)
        err = files.copyNew(p.mainConfig(), p.backup());
    if (err != FileError::None) {
        app.notices.issue("Could not back up " + p.mainConfig() + " into " + p.own() + " (" +
                          platform::fileErrorText(err) + "). RGW did not hook into it.");
        return false;
    }
    const auto old = files.read(p.mainConfig(), &err);
    // A config.txt that exists but cannot be read is never written over.
    if (!old && err != FileError::NotFound) {
        app.notices.issue("Could not read " + p.mainConfig() + " (" + platform::fileErrorText(err) +
                          "). RGW left it alone.");
        return false;
    }
    size_t kept = 0;
    // A missing config.txt is treated as empty text, so the new file holds just the include block.
    const std::string text = hookedText(old.value_or(std::string()), &kept);
    // Text that is already right is not written again, so repeated hooks leave the file and its
    // time stamp alone.
    if (!old || text != *old) {
        err = platform::writeFileAtomic(files, p.mainConfig(), text);
        if (err != FileError::None) {
            reportWriteFailure(app, p.mainConfig(), err);
            return false;
        }
    }
    // Told only after the write has succeeded, because until then no line has moved.
    if (kept != 0)
        app.notices.plain("Kept " + std::to_string(kept) + (kept == 1 ? " line" : " lines") +
                          " you added inside RGW's block of config.txt; they now follow the block.");
    return true;
}

}  // namespace

bool hookApoConfig(App& app) {
    const Paths p = paths(app);
    // apoFiles is taken before app.audio.lock, here and in writeActive. Taking them in the
    // opposite order elsewhere could deadlock.
    std::lock_guard files(app.audio.apoFiles);
    if (!hookLocked(app, p)) return false;
    std::lock_guard lock(app.audio.lock);
    app.audio.apo.hooked = true;
    app.audio.apo.note = kNoteHooked;
    return true;
}

// Detects first so that the caller learns why nothing was written: not installed, another stack or
// a failure. config.txt is hooked before the active file is replaced, so when the second step
// fails the hook stays and the previous EQ text remains in force.
Write writeActive(App& app, const std::string& content) {
    const Paths p = paths(app);
    std::lock_guard files(app.audio.apoFiles);
    const ApoState s = detectApo(app);
    if (!s.installed) {
        app.notices.plain("Equalizer APO not installed \u2014 applying Windows FX only.");
        return Write::NotInstalled;
    }
    if (s.otherStack) {
        app.notices.notice(kOtherStackRefusal);
        return Write::OtherStack;
    }
    if (!hookLocked(app, p)) return Write::Failed;
    app.pc.files.createDirectories(p.own());
    const FileError err = platform::writeFileAtomic(app.pc.files, p.active(), content);
    if (err != FileError::None) {
        reportWriteFailure(app, p.active(), err);
        return Write::Failed;
    }
    std::lock_guard lock(app.audio.lock);
    // The detection above ran before the active file was written, so on a first write it published
    // hooked as false. This corrects the state without another look at the disk.
    app.audio.apo.hooked = true;
    app.audio.apo.note = kNoteHooked;
    return Write::Written;
}

namespace {

// Tells "no such file" from "could not be read": both return nothing, but only the first sets
// missing to true. missing is written on every call and must not be null.
std::optional<std::string> readOwn(App& app, const std::string& path, bool* missing) {
    FileError err = FileError::None;
    auto text = app.pc.files.read(path, &err);
    *missing = !text && err == FileError::NotFound;
    return text;
}

}  // namespace

// Waits for the files lock, so it does not read while writeActive is between its steps.
std::optional<std::string> readActive(App& app, bool* missing) {
    std::lock_guard files(app.audio.apoFiles);
    return readOwn(app, paths(app).active(), missing);
}

std::optional<std::string> readAbWet(App& app, bool* missing) {
    std::lock_guard files(app.audio.apoFiles);
    return readOwn(app, paths(app).abWet(), missing);
}

// Only stores the text. It neither detects nor hooks, so it works without touching config.txt, and
// it returns true only when the file was written.
bool saveAbWet(App& app, const std::string& content) {
    const Paths p = paths(app);
    std::lock_guard files(app.audio.apoFiles);
    app.pc.files.createDirectories(p.own());
    const FileError err = platform::writeFileAtomic(app.pc.files, p.abWet(), content);
    if (err != FileError::None) reportWriteFailure(app, p.abWet(), err);
    return err == FileError::None;
}

// An unknown style is not an error: it gives two comment lines and no filter, which leaves the
// sound flat. The comparison is exact, so "Night" counts as unknown although "night" exists. The
// style goes through oneLine because text after a line break would leave the comment and be read
// as a config line.
std::string styleEqText(const std::string& style) {
    std::string out = "# Rigwarden original EQ \u2014 ";
    out += oneLine(style);
    out += "\n";
    for (const auto& s : kStyleEqs)
        if (style == s.style) return out + s.text;
    return out + "# RGW EQ off\n";
}

Write writeStyleEq(App& app, const std::string& style) {
    const Write w = writeActive(app, styleEqText(style));
    // A failed write leaves the recorded style as it was, so it keeps naming the last one that
    // reached the file.
    if (w != Write::Written) return w;
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.style = style;
    }
    app.notices.done("RGW EQ written: " + style);
    return w;
}

Write writeMix(App& app, const std::string& chain, const std::string& label) {
    // The label carries a game id, which may come from a launcher's file.
    const std::string name = label.empty() ? "custom" : oneLine(label);
    std::string content = "# Rigwarden Mix Desk \u2014 original. No virtual cable. No fake 7.1 device.\n# ";
    content += name;
    content += "\n";
    content += chain;
    const Write w = writeActive(app, content);
    if (w != Write::Written) return w;
    {
        std::lock_guard lock(app.audio.lock);
        // Stores the bare chain without the two comment lines above it, so it differs from the
        // text of the active file.
        app.audio.lastMixChain = chain;
        app.audio.abDry = false;
    }
    app.notices.done("RGW mix written: " + name);
    return w;
}

// Weeds out files that cannot be the installer: folders, files of kMinInstallerBytes or less, and
// files that do not start with "MZ", as Windows programs do. An error page saved under the
// installer's name fails here. When the status call reports an error its size is not relied on,
// and the first two bytes decide.
bool isInstaller(App& app, const std::string& path) {
    const auto st = app.pc.files.status(path);
    if (st.type != PathType::File) return false;
    if (st.error == FileError::None && st.size <= kMinInstallerBytes) return false;
    bool truncated = false;
    const auto head = app.pc.files.readCapped(path, 2, &truncated);
    return head && head->size() == 2 && *head == "MZ";
}

// Looks beside the executable first, then in the data folder, and returns the first match or an
// empty string. It goes by name only: "EqualizerAPO64-1.4.2.exe" matches in any letter case, while
// a name with ".exe" before its end does not. The content is checked later, in installApo.
std::string findInstaller(App& app) {
    for (const std::string& dir : {app.exeFolder(), app.dataFolder()}) {
        std::string found;
        app.pc.files.list(dir, [&](const platform::DirEntry& e) {
            if (!found.empty() || e.isDir || e.isLink) return;
            const std::string n = toLower(e.name);
            const size_t exe = n.find(".exe");
            if (exe == std::string::npos || exe + 4 != n.size() || n.size() <= 11) return;
            if (n.find("equalizerapo") == std::string::npos) return;
            found = dir + "\\" + e.name;
        });
        if (!found.empty()) return found;
    }
    return {};
}

// Returns the path of a file that passed isInstaller, or an empty string. An earlier download that
// still passes is reused without any network access.
std::string downloadInstaller(App& app) {
    const std::string target = app.dataFile(kInstallerName);
    if (isInstaller(app, target)) return target;
    app.notices.plain("Fetching official Equalizer APO 1.4.2 from SourceForge (GPL)...");
    auto& files = app.pc.files;
    auto fetch = [&](const std::string& host, const std::string& path) {
        const std::string body = httpsGet(app, host, path);
        // An empty body counts as a failed fetch and is not written.
        return !body.empty() && platform::writeFileAtomic(files, target, body) == FileError::None;
    };
    // The second address is tried both when the first fetch fails and when it delivers something
    // that is not an installer. The bad file is removed first, so it cannot be taken for a good
    // one later.
    if (!fetch(app.settings.apoDownloadHost, kPrimaryPath) || !isInstaller(app, target)) {
        files.removeFile(target);
        if (!fetch(app.settings.apoProjectHost, kFallbackPath)) {
            files.removeFile(target);
            return {};
        }
    }
    // Mainly for the second address, whose content has not been checked yet.
    if (!isInstaller(app, target)) {
        files.removeFile(target);
        return {};
    }
    app.notices.done("Installer saved. Equalizer APO is GPL software by Orvel Dansk.");
    return target;
}

namespace {

// The installer's bytes as the user confirmed them.
struct Confirmed {
    uint64_t size = 0;
    std::string sha;
};

// Size and hash come from the same read, so they describe the same bytes. A file that cannot be
// read or hashed gives nothing, and installApo stops in both cases.
std::optional<Confirmed> fingerprint(App& app, const std::string& path) {
    const auto data = app.pc.files.read(path);
    if (!data) return std::nullopt;
    const auto digest = platform::sha256(*data);
    if (!digest) return std::nullopt;
    return Confirmed{data->size(), hexOf(digest->data(), digest->size())};
}

}  // namespace

// Stops at another stack, only hooks and opens the selector when APO is already there, and
// otherwise goes through find or download, confirmation, second check and elevated run. It blocks
// while the question is open and while the installer runs, up to kInstallWaitMs.
void installApo(App& app) {
    auto balloon = [&](const char* text, platform::BalloonIcon icon) { app.notices.balloon("Mix engine", text, icon); };
    const ApoState s = detectApo(app);
    if (s.otherStack) {
        app.notices.notice("Another APO stack is on this PC (Art Tune / HeSuVi). RGW will not install over it.");
        balloon("Another APO stack is present. Blocked.", platform::BalloonIcon::Warning);
        return;
    }
    if (s.installed) {
        hookApoConfig(app);
        openDeviceSelector(app);
        app.notices.done("Mix engine already installed. Tick your headset if the selector opened, then Apply mix.");
        balloon("Already installed. Tick your headset.", platform::BalloonIcon::Info);
        return;
    }
    std::string installer = findInstaller(app);
    // A copy the user placed in either folder wins over a download.
    if (installer.empty()) installer = downloadInstaller(app);
    if (installer.empty()) {
        openApoPage(app);
        app.notices.notice("Could not fetch the official installer. Use the SourceForge page, then hit this again.");
        balloon("Download failed \u2014 opened official page.", platform::BalloonIcon::Warning);
        return;
    }
    // The page's confirmation names no file: the user sees exactly which bytes run elevated.
    const auto seen = fingerprint(app, installer);
    if (!seen) {
        app.notices.issue("Could not read the installer " + installer + ". Nothing was started.");
        return;
    }
    std::string question = "Run this installer as Administrator?\n\n";
    question += installer;
    question += "\nSize: " + std::to_string(seen->size) + " bytes\nSHA-256: " + seen->sha;
    question += "\n\nOnly say Yes if this is Equalizer APO's official installer.";
    if (!app.pc.shell.askYesNo("Install Equalizer APO", question)) {
        app.notices.notice("Installer not started.");
        return;
    }
    // Checked again just before the start, so a file swapped in meanwhile does not run.
    const auto now = fingerprint(app, installer);
    if (!now || now->size != seen->size || now->sha != seen->sha || !isInstaller(app, installer)) {
        app.notices.issue("The installer changed after you confirmed it. It was not started.");
        return;
    }
    app.notices.plain(
        "Launching official Equalizer APO installer (needs Admin). Tick your headset when Device Selector appears.");
    const auto run = app.pc.shell.runAsAndWait(installer, kInstallWaitMs);
    if (!run.started) {
        app.notices.notice("Admin prompt cancelled. Mix engine not installed.");
        return;
    }
    // Success is judged by what is on disk now, not by how the installer ended, since it may have
    // been closed halfway or may still be running after the wait.
    if (detectApo(app).installed) {
        hookApoConfig(app);
        openDeviceSelector(app);
        app.notices.done(
            "Mix engine installed. Tick the headset you play on. Reboot if there is no sound. Then Apply mix.");
        balloon("Installed. Tick your headset.", platform::BalloonIcon::Info);
        return;
    }
    app.notices.notice(
        "Installer closed but Equalizer APO is not on disk yet. Finish Device Selector, reboot if audio is silent, "
        "then "
        "hit Install mix engine again.");
    openDeviceSelector(app);
}

void openApoPage(App& app) {
    std::string url = "https://";
    url += app.settings.apoProjectHost;
    url += kProjectPath;
    app.pc.shell.open(url);
    app.notices.plain("Opened the official Equalizer APO page (GPL). That is their software, not ours.");
}

// Opens the first candidate that exists, with the registry's install folder ahead of the 32-bit
// Program Files. True means that a program was found and handed to the shell, not that its window
// appeared.
bool openDeviceSelector(App& app) {
    const Paths p = paths(app);
    const std::string x86 =
        app.pc.shell.knownFolder(platform::KnownFolder::ProgramFilesX86) + "\\EqualizerAPO\\DeviceSelector.exe";
    for (const std::string& exe : {p.install + "\\DeviceSelector.exe", p.install + "\\Configurator.exe", x86}) {
        if (app.pc.files.type(exe) != PathType::File) continue;
        app.pc.shell.open(exe);
        app.notices.plain("Opened Equalizer APO Device Selector. Tick your headset, then Apply mix in RGW.");
        return true;
    }
    return false;
}

void showDeviceSelector(App& app) {
    const ApoState s = detectApo(app);
    if (!s.installed) {
        app.notices.notice("Equalizer APO is not installed. Use Install mix engine first.");
        return;
    }
    if (s.otherStack) {
        app.notices.notice(kOtherStackRefusal);
        return;
    }
    // The result is not needed: a config.txt that could not be hooked does not keep the user from
    // choosing a device.
    hookApoConfig(app);
    if (openDeviceSelector(app))
        app.notices.done("Device Selector opened. Tick your headset, then Apply mix.");
    else
        app.notices.notice("Equalizer APO's Device Selector is not on this PC. Reinstall Equalizer APO to get it.");
}

}  // namespace rgw::apo
