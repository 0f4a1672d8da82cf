#include "platform/sim/sim_machine.hpp"

#include <openssl/evp.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/text.hpp"
#include "platform/command_line.hpp"
#include "platform/shared/console_text.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

std::string readHostFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

bool globMatch(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                             std::tolower(static_cast<unsigned char>(text[t]))) {
            ++p, ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

int64_t parseLocalTime(const std::string& text, bool& ok) {
    std::tm tm{};
    ok = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                     &tm.tm_sec) == 6;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return ok ? static_cast<int64_t>(timegm(&tm)) : 0;
}

LocalTime fromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday, tm.tm_yday};
}

// One word for /bin/sh whatever it holds: in single quotes, each quote as '\''.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

FileError parseFileError(const std::string& name) {
    const std::string n = toLower(name);
    if (n == "notfound") return FileError::NotFound;
    if (n == "alreadyexists") return FileError::AlreadyExists;
    if (n == "diskfull") return FileError::DiskFull;
    if (n == "invalidpath") return FileError::InvalidPath;
    if (n == "other") return FileError::Other;
    if (n == "inuse") return FileError::InUse;
    return FileError::AccessDenied;
}

json SimMachine::readJson(const fs::path& p, json fallback) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return fallback;
    json j = json::parse(in, nullptr, false);
    return j.is_discarded() ? fallback : j;
}

SimMachine::SimMachine(const fs::path& dir, SimOptions opts)
    : dir_(fs::absolute(dir)), config_(readJson(dir_ / "machine.json", json::object())), options(opts) {
    if (!config_.is_object()) config_ = json::object();
    std::error_code ec;
    fs::create_directories(dir_ / "drives" / "C", ec);
    // The system's folders are there on every Windows, so what a standard
    // user may do in them is never decided by their absence.
    for (const char* folder : {"Windows", "Program Files", "Program Files (x86)", "ProgramData"})
        fs::create_directories(dir_ / "drives" / "C" / folder, ec);
    for (const auto& f : config_.value("faults", json::array())) {
        if (!f.is_object()) continue;
        addFault({f.value("op", "any"), f.value("path", ""), parseFileError(f.value("error", "accessDenied"))});
    }
    // The program's own folder exists: the executable lives there (put there by its installer).
    AsAdministrator installer;
    files.createDirectories(parentPath(system.exePath()));
}

std::string SimMachine::user() const {
    return config_.value("user", "Gamer");
}

void SimMachine::journal(json entry) {
    std::lock_guard lock(journalMutex_);
    std::ofstream out(dir_ / "journal.jsonl", std::ios::app | std::ios::binary);
    out << entry.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

std::vector<json> SimMachine::journalEntries() const {
    std::lock_guard lock(journalMutex_);
    std::vector<json> out;
    std::ifstream in(dir_ / "journal.jsonl", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
}

void SimMachine::addFault(Fault f) {
    std::lock_guard lock(faultMutex_);
    faults_.push_back(std::move(f));
}

void SimMachine::clearFaults() {
    std::lock_guard lock(faultMutex_);
    faults_.clear();
}

std::optional<FileError> SimMachine::matchFault(const std::string& op, const std::string& path) const {
    std::lock_guard lock(faultMutex_);
    for (const auto& f : faults_)
        if ((f.op == op || f.op == "any") && globMatch(f.path, path)) return f.error;
    return std::nullopt;
}

// ---- processes ------------------------------------------------------------------

SimProcesses::SimProcesses(SimMachine& m) : m_(m) {
    for (const auto& p : m.config_.value("processes", json::array()))
        if (p.is_object()) procs_.push_back(procFrom(p));
}

std::vector<ProcessInfo> SimProcesses::list() {
    std::lock_guard lock(mutex_);
    std::vector<ProcessInfo> out;
    for (const auto& p : procs_) out.push_back(p.info);
    return out;
}

bool SimProcesses::trimWorkingSet(uint32_t pid) {
    std::lock_guard lock(mutex_);
    for (auto& p : procs_) {
        if (p.info.pid != pid) continue;
        if (p.denied) return false;
        // Windows pages most of an idle working set out; a quarter stays here.
        p.info.workingSet /= 4;
        m_.journal({{"kind", "trim"}, {"pid", pid}, {"name", p.info.name}});
        return true;
    }
    return false;
}

namespace {

// A machine.json process with "lingers": ending it is accepted, yet it keeps
// running (a process stuck in a driver call).
bool lingers(const json& config, uint32_t pid) {
    for (const auto& p : config.value("processes", json::array()))
        if (p.is_object() && p.value("pid", 0u) == pid && p.value("lingers", false)) return true;
    return false;
}

}  // namespace

bool SimProcesses::terminate(uint32_t pid, std::string* error) {
    // Windows' own texts for the two ways OpenProcess fails here.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    std::lock_guard lock(mutex_);
    for (auto it = procs_.begin(); it != procs_.end(); ++it) {
        if (it->info.pid != pid) continue;
        if (it->denied) return fail("Access is denied.");
        const bool ended = !lingers(m_.config(), pid);
        m_.journal({{"kind", "end"}, {"pid", pid}, {"name", it->info.name}, {"ended", ended}});
        if (ended) procs_.erase(it);
        return true;
    }
    return fail("The parameter is incorrect.");  // the process is gone
}

// ---- console ----------------------------------------------------------------------

namespace {

// Standard base64 with padding, else nullopt.
std::optional<std::string> fromBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace

// An answer prints "output" (UTF-8), or "outputBase64": the very bytes a
// console writes, in "codePage" (the machine's "oemCodePage", else 437), as
// the Windows adapter reads them off the pipe and decodes them.
SimConsole::SimConsole(SimMachine& m) : m_(m) {
    const json list = SimMachine::readJson(m.dir() / "commands.json", json::array());
    const unsigned oemCodePage = m.config().value("oemCodePage", 437u);
    for (const auto& a : list.is_array() ? list : json::array()) {
        if (!a.is_object()) continue;
        try {
            std::string output = a.value("output", "");
            if (a.contains("outputBase64")) {
                const std::optional<std::string> bytes = fromBase64(a.value("outputBase64", ""));
                if (!bytes) continue;  // unreadable bytes: the answer matches nothing
                output = decodeConsoleOutput(*bytes, a.value("codePage", oemCodePage));
            }
            answers_.push_back({std::regex(a.value("match", ""), std::regex::ECMAScript), a.value("exit", 0),
                                std::move(output), a.value("delayMs", 0u)});
        } catch (const std::regex_error&) {
            // A broken pattern in a hand-written file matches nothing.
        } catch (const json::type_error&) {
            // Neither does an answer whose fields have the wrong type.
        }
    }
}

int SimConsole::run(const std::string& commandLine, std::string* output, uint32_t timeoutMs,
                    const std::atomic<bool>* stop) {
    auto stopping = [stop] { return stop && stop->load(); };
    int exit = 1;
    std::string printed;
    uint32_t delay = 0;
    for (const auto& a : answers_) {
        if (std::regex_match(commandLine, a.match)) {
            exit = a.exit, printed = a.output, delay = a.delayMs;
            break;
        }
    }
    if (output) *output += printed;
    // Waits in short steps so that a stop request is seen within moments.
    const auto start = std::chrono::steady_clock::now();
    const auto waitFor = std::chrono::milliseconds(std::min(delay, timeoutMs));
    bool stopped = false;
    for (;;) {
        const auto left = waitFor - (std::chrono::steady_clock::now() - start);
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        if ((stopped = stopping())) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
    }
    // A command outliving its limit, or left behind, keeps running; Windows reports it still active.
    if (delay > timeoutMs || stopped) exit = 259;
    m_.journal({{"kind", "command"}, {"line", commandLine}, {"exit", exit}});
    return exit;
}

int SimConsole::runProgram(const std::string& exe, const std::vector<std::string>& args, std::string* output,
                           uint32_t timeoutMs, const std::atomic<bool>* stop) {
    const std::string line = programCommandLine(exe, args);
    int exit = -1;  // a program no answer names cannot be started
    for (const auto& a : answers_) {
        if (!std::regex_match(line, a.match)) continue;
        if (output) output->append(a.output, 0, kProgramOutputCap);
        // Waits in short steps so that a stop request is seen within moments.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(a.delayMs, timeoutMs));
        bool stopped = false;
        while (std::chrono::steady_clock::now() < until && !(stopped = stop && stop->load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        exit = a.delayMs > timeoutMs || stopped ? 1 : a.exit;  // ended at the limit with exit code 1
        break;
    }
    m_.journal({{"kind", "program"}, {"line", line}, {"exit", exit}});
    return exit;
}

// ---- shell --------------------------------------------------------------------------

std::string SimShell::knownFolder(KnownFolder folder) {
    const std::string profile = "C:\\Users\\" + m_.user();
    switch (folder) {
        case KnownFolder::LocalAppData: return profile + "\\AppData\\Local";
        case KnownFolder::RoamingAppData: return profile + "\\AppData\\Roaming";
        case KnownFolder::Profile: return profile;
        case KnownFolder::ProgramData: return "C:\\ProgramData";
        case KnownFolder::ProgramFiles: return "C:\\Program Files";
        case KnownFolder::ProgramFilesX86: return "C:\\Program Files (x86)";
        case KnownFolder::Windows: return "C:\\Windows";
        case KnownFolder::Desktop: return profile + "\\Desktop";
        case KnownFolder::Documents: return profile + "\\Documents";
        case KnownFolder::Downloads: return profile + "\\Downloads";
        case KnownFolder::Pictures: return profile + "\\Pictures";
    }
    return profile;
}

std::string SimShell::tempFolder() {
    // The account's TEMP setting, which any program of the user can change.
    return m_.config().value("tempFolder", knownFolder(KnownFolder::LocalAppData) + "\\Temp");
}

bool SimShell::open(const std::string& target) {
    m_.journal({{"kind", "open"}, {"target", target}});
    return true;
}

bool SimShell::startHidden(const std::string& path, const std::vector<std::pair<std::string, std::string>>& variables) {
    // As the Windows adapter: a plain script name inside a folder, and
    // variables an environment block can hold.
    const std::string name = fileName(path);
    if (parentPath(path).empty() || name.empty() ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.") !=
            std::string::npos)
        return false;
    json env = json::object();
    for (const auto& [k, v] : variables) {
        if (k.empty() || k.find('=') != std::string::npos || k.find('\0') != std::string::npos ||
            v.find('\0') != std::string::npos || !isValidUtf8(k) || !isValidUtf8(v))
            return false;
        env[k] = v;
    }
    const auto text = m_.files.read(path, nullptr);
    m_.journal({{"kind", "startHidden"},
                {"target", path},
                {"text", text ? validUtf8(*text) : std::string()},
                {"variables", env}});
    return text.has_value();
}

std::optional<OtherAccount> SimShell::otherAccount() {
    const std::string signedIn = m_.config().value("sessionUser", m_.user());
    if (signedIn.empty() || iequals(signedIn, m_.user())) return std::nullopt;
    return OtherAccount{m_.user(), signedIn};
}

bool SimShell::runAs(const std::string& exe, const std::string& arguments) {
    const bool accepted = m_.config().value("dialogAnswer", "yes") == "yes";
    json entry = {{"kind", "runas"}, {"target", exe}, {"accepted", accepted}};
    if (!arguments.empty()) entry["arguments"] = arguments;
    m_.journal(entry);
    return accepted;
}

ElevatedRun SimShell::runAsAndWait(const std::string& exe, uint32_t timeoutMs) {
    const std::string dialog = m_.config().value("dialogAnswer", "yes");
    const bool accepted = m_.config().value("elevationAnswer", dialog) == "yes";
    const json run = m_.config().value("elevatedRun", json::object());
    const bool ends = !run.is_object() || run.value("ends", true);
    m_.journal({{"kind", "runas"},
                {"target", exe},
                {"accepted", accepted},
                {"waitMs", timeoutMs},
                {"ended", accepted && ends}});
    if (!accepted) return {};
    // What the program leaves on disk, as an installer would, with its rights.
    AsAdministrator elevated;
    if (run.is_object() && run.contains("creates") && run["creates"].is_object())
        for (const auto& [path, content] : run["creates"].items()) {
            m_.files.createDirectories(parentPath(path));
            m_.files.write(path, content.is_string() ? content.get<std::string>() : std::string());
        }
    return {true, ends};
}

bool SimShell::openAppWindow(const std::string& url, const std::string& profileFolder) {
    bool opened = false;
    if (m_.options.openBrowser) {
        // A real window on this host: a Chromium app window with its profile
        // in the simulated data folder, else the desktop's browser.
        const std::string page = shellQuoted(url);
        const std::string profile = shellQuoted("--user-data-dir=" + m_.files.hostPath(profileFolder).string());
        for (const char* browser : {"chromium", "google-chrome", "microsoft-edge"}) {
            const std::string probe = std::string("command -v ") + browser + " >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) {
                const std::string cmd = std::string(browser) + " " + profile +
                                        " --no-first-run --no-default-browser-check " + shellQuoted("--app=" + url) +
                                        " >/dev/null 2>&1 &";
                opened = std::system(cmd.c_str()) == 0;
                break;
            }
        }
        if (!opened && std::system("command -v xdg-open >/dev/null 2>&1") == 0)
            opened = std::system(("xdg-open " + page + " >/dev/null 2>&1 &").c_str()) == 0;
    }
    m_.journal({{"kind", "appWindow"}, {"url", url}, {"profile", profileFolder}, {"opened", opened}});
    return opened;
}

bool SimShell::askYesNo(const std::string& title, const std::string& text) {
    const std::string answer = m_.config().value("dialogAnswer", "yes");
    m_.journal({{"kind", "messageBox"}, {"title", title}, {"text", text}, {"answer", answer}});
    return answer == "yes";
}

bool SimShell::setClipboardText(const std::string& text) {
    if (m_.config().value("clipboardBusy", false)) return false;
    std::lock_guard lock(mutex_);
    clipboard_ = text;
    m_.journal({{"kind", "clipboard"}, {"text", text}});
    return true;
}

bool SimShell::clearClipboard() {
    if (m_.config().value("clipboardBusy", false)) return false;
    std::lock_guard lock(mutex_);
    clipboard_.clear();
    m_.journal({{"kind", "clipboard"}, {"text", ""}, {"cleared", true}});
    return true;
}

std::string SimShell::clipboard() {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

// ---- tray and hotkey ------------------------------------------------------------------

bool SimTray::install(TrayEvents& events, const std::string& tip) {
    events_ = &events;
    m_.journal({{"kind", "tray"}, {"op", "add"}, {"tip", tip}});
    m_.journal({{"kind", "hotkey"}, {"op", "register"}, {"id", 41}, {"keys", "Ctrl+Shift+Q"}});
    return true;
}

void SimTray::balloon(const std::string& title, const std::string& text, BalloonIcon icon) {
    static const char* names[] = {"info", "warning", "error"};
    m_.journal({{"kind", "balloon"}, {"title", title}, {"text", text}, {"icon", names[static_cast<int>(icon)]}});
}

void SimTray::remove() {
    if (!events_) return;
    m_.journal({{"kind", "hotkey"}, {"op", "unregister"}, {"id", 41}});
    m_.journal({{"kind", "tray"}, {"op", "remove"}});
    events_ = nullptr;
}

void SimTray::inject(const std::string& action) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(action);
    }
    wake();
}

bool SimTray::pump() {
    // Clicks written by an outside check arrive through tray.in. A writer
    // creates the file before it writes to it: a file that is empty or ends
    // mid-line is taken only once it has stayed the same for one pass, so an
    // action caught half written is not lost.
    const fs::path inbox = m_.dir() / "tray.in";
    std::error_code ec;
    if (fs::exists(inbox, ec)) {
        const std::string text = readHostFile(inbox);
        const bool complete = !text.empty() && text.back() == '\n';
        if (complete || inboxSeen_ == text) {
            inboxSeen_.reset();
            const fs::path taken = m_.dir() / "tray.in.taken";
            fs::rename(inbox, taken, ec);
            std::istringstream in(readTakenInbox(taken));
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) inject(line);
            fs::remove(taken, ec);
        } else {
            inboxSeen_ = text;
        }
    }
    std::deque<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (const auto& a : batch) deliver(a);
    return true;
}

void SimTray::deliver(const std::string& action) {
    if (startsWith(action, "process ")) return m_.processes.liveInput(action);
    if (startsWith(action, "registry ")) return m_.registry.liveInput(action);
    if (!events_) return;
    m_.journal({{"kind", "trayInput"}, {"action", action}});
    if (action == "show" || action == "click")
        events_->trayShow();
    else if (action == "hotkey")
        events_->hotkey();
    else if (startsWith(action, "menu "))
        events_->trayMenu(static_cast<int>(leadingInt(action.substr(5))));
    else if (action == "endSession")  // logoff or shutdown: Windows ends the process once this returns
        events_->sessionEnding();
}

void SimTray::waitForInput(int ms) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return woken_ || !pending_.empty(); });
    woken_ = false;
}

void SimTray::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

// ---- system facts ----------------------------------------------------------------------

MemoryStatus SimSystem::memory() {
    const json mem = m_.config().value("memory", json::object());
    MemoryStatus s;
    s.totalPhys = mem.value("totalBytes", uint64_t{16} << 30);
    s.loadPercent = mem.value("loadPercent", 42u);
    s.availPhys = s.totalPhys - s.totalPhys / 100 * std::min<uint32_t>(s.loadPercent, 100);
    return s;
}

uint32_t SimSystem::cores() {
    return m_.config().value("cores", 8u);
}
std::string SimSystem::computerName() {
    return m_.config().value("computerName", "RIGWARDEN-PC");
}
bool SimSystem::isAdmin() {
    return m_.config().value("elevated", false);
}

std::vector<DisplayDevice> SimSystem::displayDevices() {
    std::vector<DisplayDevice> out;
    for (const auto& d : m_.config().value("displayDevices", json::array()))
        if (d.is_object()) out.push_back({d.value("description", ""), d.value("primary", false)});
    return out;
}

std::optional<bool> SimSystem::onBattery() {
    const auto it = m_.config().find("onBattery");
    if (it == m_.config().end() || !it->is_boolean()) return false;
    return it->get<bool>();
}

uint64_t SimSystem::uptimeMs() {
    static const auto start = std::chrono::steady_clock::now();
    const uint64_t base = m_.config().value("uptimeMinutes", uint64_t{95}) * 60000;
    return base +
           static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

std::string SimSystem::exePath() {
    return m_.config().value("exeFolder", "C:\\Program Files\\Rigwarden") + "\\" +
           m_.config().value("exeName", "rigwarden.exe");
}

std::pair<int, int> SimSystem::screenSize() {
    const json s = m_.config().value("screen", json::object());
    return {s.value("width", 1920), s.value("height", 1080)};
}

bool SimSystem::requestTimerResolution(uint32_t ms) {
    std::lock_guard lock(timerMutex_);
    if (timerHeldMs_ != 0) return true;
    const bool ok = ms != 0 && !m_.config().value("timerRefused", false);
    m_.journal({{"kind", "timer"}, {"op", "request"}, {"ms", ms}, {"ok", ok}});
    if (ok) timerHeldMs_ = ms;
    return ok;
}

void SimSystem::releaseTimerResolution() {
    std::lock_guard lock(timerMutex_);
    if (timerHeldMs_ == 0) return;
    m_.journal({{"kind", "timer"}, {"op", "release"}, {"ms", timerHeldMs_}});
    timerHeldMs_ = 0;
}

// ---- clock --------------------------------------------------------------------------------

SimClock::SimClock(SimMachine& m) {
    const std::string start = m.config_.value("clock", "");
    if (!start.empty()) set(start);
    if (m.config_.value("clockFrozen", false)) freeze();
}

void SimClock::freeze() {
    const int64_t now = unixNow();
    std::lock_guard lock(mutex_);
    frozenAt_ = now;
}

void SimClock::set(const std::string& localTime) {
    bool ok = false;
    const int64_t t = parseLocalTime(localTime, ok);
    if (!ok) return;
    std::lock_guard lock(mutex_);
    simulated_ = true;
    offset_ = t - static_cast<int64_t>(std::time(nullptr));
    if (frozenAt_) frozenAt_ = t;
}

void SimClock::advance(int64_t seconds) {
    std::lock_guard lock(mutex_);
    offset_ += seconds;
    tickAdvanceMs_ += seconds * 1000;
    if (frozenAt_) *frozenAt_ += seconds;
}

int64_t SimClock::unixNow() {
    std::lock_guard lock(mutex_);
    return frozenAt_ ? *frozenAt_ : static_cast<int64_t>(std::time(nullptr)) + offset_;
}

LocalTime SimClock::local(int64_t unixTime) {
    bool simulated;
    {
        std::lock_guard lock(mutex_);
        simulated = simulated_;
    }
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    // A simulated clock is written in the PC's local time, kept here without a zone.
    if (simulated)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    return fromTm(tm);
}

uint32_t SimClock::tickMs() {
    int64_t advanced;
    {
        std::lock_guard lock(mutex_);
        advanced = tickAdvanceMs_;
    }
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count() +
        advanced);
}

}  // namespace rgw::platform::sim
