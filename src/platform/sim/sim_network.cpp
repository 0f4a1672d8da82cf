/*
 * Answers network and installed-program queries for a simulated PC from files instead of Windows
 * calls. Adapters, company names, signatures, tasks and extra environment variables come from the
 * machine's config, shortcuts from JSON text on the simulated drives. HTTPS answers come from one
 * JSON file per host under http/: answersFor() turns that file into a list, then https() takes the
 * first entry that fits, waits out its delay and journals the result. Config and files are looked
 * up again on each call, so no method here depends on an earlier one having run.
 */
#include "platform/sim/sim_network.hpp"

#include <algorithm>
#include <fstream>
#include <thread>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

namespace {

// Lets a config field be one string or an array of strings. Anything else, including the null that
// stands for a missing field, gives an empty list, and array elements that are not strings are
// dropped.
std::vector<std::string> textList(const json& j) {
    std::vector<std::string> out;
    if (j.is_string()) out.push_back(j.get<std::string>());
    if (j.is_array())
        for (const auto& e : j)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

std::vector<NetAddress> addresses(const json& j) {
    std::vector<NetAddress> out;
    for (auto& t : textList(j)) out.push_back({t.find(':') != std::string::npos ? 6 : 4, t});
    return out;
}

int operStatus(const json& j) {
    if (j.is_number_integer()) return j.get<int>();
    // The order matters: a name's position plus one is the result, so "up" gives 1 and "dormant"
    // gives 5. A value that is neither integer nor string counts as "up", and an unlisted word
    // falls through to 4, the same as "unknown".
    static const char* names[] = {"up", "down", "testing", "unknown", "dormant", "notpresent", "lowerlayerdown"};
    const std::string s = toLower(j.is_string() ? j.get<std::string>() : "up");
    for (int i = 0; i < 7; ++i)
        if (s == names[i]) return i + 1;
    return 4;
}

uint32_t ifType(const json& j) {
    // A non-negative number in the JSON is parsed as unsigned and used as it stands. A negative
    // one fails this test, is read as an empty name and ends up as 6.
    if (j.is_number_unsigned()) return j.get<uint32_t>();
    const std::string s = toLower(j.is_string() ? j.get<std::string>() : "");
    if (s == "wifi" || s == "wi-fi") return 71;
    if (s == "loopback") return 24;
    return 6;
}

// A host name that can stand as a file name: letters, digits, dots and dashes.
bool plainHost(const std::string& host) {
    // Refusing a leading dot rules out "." and "..", and the loop below rules out separators, so
    // the name cannot lead out of the http folder.
    if (host.empty() || host.front() == '.') return false;
    // The unsigned char is needed because std::isalnum is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-') return false;
    return true;
}

}  // namespace

// Repeats the alphabet to n bytes, so the content depends on the length alone: n = 28 gives a to z
// followed by "ab".
std::string generatedBody(uint64_t n) {
    std::string s(n, '\0');
    for (uint64_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

SimNetwork::SimNetwork(SimMachine& m) : m_(m) {}

std::optional<std::vector<AdapterInfo>> SimNetwork::adapters() {
    std::vector<AdapterInfo> out;
    uint32_t next = 1;
    for (const auto& a : m_.config().value("adapters", json::array())) {
        if (!a.is_object()) continue;
        AdapterInfo info;
        info.name = a.value("name", "");
        info.description = a.value("description", "");
        info.ifType = ifType(a.value("type", json()));
        info.operStatus = operStatus(a.value("status", json("up")));
        // An adapter without an index takes the one after its predecessor's, starting at 1. With
        // no index, then 7, then no index, the three get 1, 7 and 8.
        info.ifIndex = a.value("ifIndex", next);
        next = info.ifIndex + 1;
        // IPv4 entries come first in the list whatever their order in the config. The key only
        // selects the field; the family number still comes from the address text.
        for (const char* family : {"ipv4", "ipv6"})
            for (auto& addr : addresses(a.value(family, json()))) info.unicast.push_back(addr);
        info.dnsServers = addresses(a.value("dns", json()));
        info.gateways = addresses(a.value("gateway", json()));
        out.push_back(std::move(info));
    }
    return out;
}

// Returns the usable answers in file order, which matters because https() takes the first fit. A
// host that is not plain, has no file or has a file that is not a JSON array gives an empty list,
// which https() treats as no answer.
std::vector<SimNetwork::Answer> SimNetwork::answersFor(const std::string& host) {
    std::vector<Answer> out;
    if (!plainHost(host)) return out;
    std::ifstream in(m_.dir() / "http" / (toLower(host) + ".json"), std::ios::binary);
    if (!in) return out;
    // With exceptions turned off, broken JSON gives a discarded value, which the array test then
    // rejects.
    const json list = json::parse(in, nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& a : list) {
        if (!a.is_object()) continue;
        Answer ans;
        ans.path = a.value("path", "");
        if (a.contains("match")) {
            try {
                ans.match = std::regex(a.value("match", ""), std::regex::ECMAScript);
            } catch (const std::regex_error&) {
                continue;  // a broken pattern in a hand-written file matches nothing
            }
        }
        ans.method = a.value("method", "");
        ans.status = a.value("status", 200);
        ans.body = a.value("body", "");
        // Binary bodies (a download) come from a file beside the answers: a plain name in http/.
        if (const std::string file = a.value("bodyFile", ""); !file.empty()) {
            // A name that is not plain, or a file that cannot be opened, drops the whole answer
            // instead of serving it with only its inline body. File bytes that are read go after
            // any "body" text.
            if (file.find_first_of("/\\") != std::string::npos || file == "." || file == "..") continue;
            std::ifstream body(m_.dir() / "http" / file, std::ios::binary);
            if (!body) continue;
            ans.body.append(std::istreambuf_iterator<char>(body), std::istreambuf_iterator<char>());
        }
        // Only the count is kept here; https() generates the bytes once it knows they fit the
        // request's limit.
        ans.bodyBytes = a.value("bodyBytes", uint64_t{0});
        ans.delayMs = a.value("delayMs", 0u);
        ans.drop = a.value("drop", false);
        out.push_back(std::move(ans));
    }
    return out;
}

HttpsResponse SimNetwork::https(const HttpsRequest& r) {
    HttpsResponse res;
    for (const auto& a : answersFor(r.host)) {
        // A pattern replaces the literal path and must cover the whole request path: "/v1/.*" fits
        // "/v1/list" but not "/api/v1/list".
        const bool pathOk = a.match ? std::regex_match(r.path, *a.match) : a.path == r.path;
        if (!pathOk || (!a.method.empty() && a.method != r.method)) continue;
        // As WinHTTP: an answer slower than the request's limits allow is a time-out at the limit.
        uint32_t limit = a.delayMs;
        // A limit of 0 means none. With a delay of 5000 and limits of 3000 and 10000, limit
        // becomes 3000, so the call sleeps three seconds and gives no answer. A delay of exactly
        // 3000 is still answered.
        for (const uint32_t ms : {r.limits.receiveMs, r.limits.totalMs})
            if (ms > 0) limit = std::min(limit, ms);
        if (limit > 0) std::this_thread::sleep_for(std::chrono::milliseconds(limit));
        if (!a.drop && limit == a.delayMs) {
            res.answered = true;
            res.status = a.status;
            // The generated length is tested first so that the unsigned subtraction cannot wrap.
            // With maxBody 100, 60 generated bytes and 50 of text, 50 exceeds the 40 left and the
            // answer is too large. It then keeps its status but has no body, and nothing is
            // generated.
            if (a.bodyBytes > r.maxBody || a.body.size() > r.maxBody - a.bodyBytes)
                res.tooLarge = true;
            else
                res.body = a.body + generatedBody(a.bodyBytes);
        }
        // The first fitting entry settles the request, even when it was dropped or timed out;
        // later entries are not tried as a fallback.
        break;
    }
    // Requests without an answer are journalled too, with the status that a fresh HttpsResponse
    // starts with.
    m_.journal({{"kind", "https"},
                {"host", r.host},
                {"method", r.method},
                {"path", r.path},
                {"status", res.status},
                {"receiveMs", r.limits.receiveMs},
                {"totalMs", r.limits.totalMs}});
    return res;
}

std::optional<std::string> SimPrograms::startupFolder(bool allUsers) {
    if (allUsers) return "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
    return "C:\\Users\\" + m_.user() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
}

std::string SimPrograms::companyName(const std::string& path) {
    const auto it = m_.config().find("versionInfo");
    if (it == m_.config().end() || !it->is_object()) return {};
    // Scanned rather than looked up because JSON keys are case-sensitive and Windows paths are
    // not.
    for (const auto& [file, info] : it->items())
        if (iequals(file, path) && info.is_object()) return info.value("CompanyName", "");
    return {};
}

}  // namespace rgw::platform::sim

namespace rgw::platform::sim {

Signature SimPrograms::signature(const std::string& path) {
    // A file the list does not name carries no signature, as most files do.
    Signature sig{SignState::Unsigned, {}};
    const auto it = m_.config().find("signatures");
    if (it == m_.config().end() || !it->is_object()) return sig;
    for (const auto& [file, info] : it->items()) {
        if (!iequals(file, path) || !info.is_object()) continue;
        const auto s = info.find("signed");
        // Being listed without a boolean "signed" differs from not being listed: the first gives
        // Unknown, the second Unsigned.
        if (s == info.end() || !s->is_boolean())
            sig.state = SignState::Unknown;  // the check itself failed
        else
            sig.state = s->get<bool>() ? SignState::Signed : SignState::Unsigned;
        const auto pub = info.find("publisher");
        sig.publisher = pub != info.end() && pub->is_string() ? pub->get<std::string>() : "";
        break;
    }
    return sig;
}

std::optional<ShortcutTarget> SimPrograms::shortcutTarget(const std::string& path) {
    // A real shortcut is a few KB; anything far larger is no shortcut.
    constexpr uint64_t kShortcutCap = 65536;
    const PathStatus st = m_.files.status(path);
    // The size is checked before reading, so a huge file is never loaded just to be rejected.
    // Exactly 65536 bytes still passes.
    if (st.type != PathType::File || st.size > kShortcutCap) return std::nullopt;
    const auto text = m_.files.read(path, nullptr);
    if (!text) return std::nullopt;
    const auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    const auto target = doc.find("target");
    // A shortcut needs a non-empty target; missing or non-string arguments merely become empty.
    if (target == doc.end() || !target->is_string() || target->get<std::string>().empty()) return std::nullopt;
    const auto args = doc.find("arguments");
    return ShortcutTarget{target->get<std::string>(),
                          args != doc.end() && args->is_string() ? args->get<std::string>() : std::string()};
}

std::optional<std::vector<ScheduledTask>> SimPrograms::rootTasks() {
    // No value means the scheduler itself cannot be asked, while an empty list means it answered
    // and has no tasks.
    if (!m_.config().value("taskScheduler", true)) return std::nullopt;
    std::vector<ScheduledTask> out;
    const auto it = m_.config().find("scheduledTasks");
    if (it == m_.config().end() || !it->is_array()) return out;
    for (const auto& t : *it) {
        if (!t.is_object()) continue;
        ScheduledTask task;
        task.name = t.value("name", "");
        task.hidden = t.value("hidden", false);
        const auto actions = t.find("actions");
        if (actions != t.end() && actions->is_array())
            for (const auto& a : *actions)
                if (a.is_object()) task.actions.push_back({a.value("path", ""), a.value("arguments", "")});
        out.push_back(std::move(task));
    }
    return out;
}

std::string SimPrograms::expandEnvironment(const std::string& text) {
    if (text.find('%') == std::string::npos) return text;
    const std::string profile = "C:\\Users\\" + m_.user();
    // Names are in lower case because the lookup below lowers what it finds between the percent
    // signs. Config entries are added afterwards and so replace these defaults.
    std::map<std::string, std::string> vars = {{"userprofile", profile},
                                               {"localappdata", profile + "\\AppData\\Local"},
                                               {"appdata", profile + "\\AppData\\Roaming"},
                                               {"temp", m_.shell.tempFolder()},
                                               {"tmp", m_.shell.tempFolder()},
                                               {"programfiles", "C:\\Program Files"},
                                               {"programfiles(x86)", "C:\\Program Files (x86)"},
                                               {"programdata", "C:\\ProgramData"},
                                               {"systemroot", "C:\\Windows"},
                                               {"windir", "C:\\Windows"},
                                               {"systemdrive", "C:"},
                                               {"username", m_.user()}};
    const auto env = m_.config().find("environment");
    if (env != m_.config().end() && env->is_object())
        for (const auto& [k, v] : env->items())
            if (v.is_string()) vars[toLower(k)] = v.get<std::string>();
    // As ExpandEnvironmentStrings: an unknown %NAME% stays as written.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('%', i);
        if (open == std::string::npos) break;
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        const auto v = vars.find(toLower(text.substr(open + 1, close - open - 1)));
        out += text.substr(i, open - i);
        if (v != vars.end()) {
            out += v->second;
            i = close + 1;
        } else {
            // Only the opening percent sign is passed over, so the closing one can open the next
            // name: "100%%windir%" becomes "100%C:\Windows". Inserted values are not scanned
            // again, so a percent sign inside one cannot start another expansion.
            out += '%';
            i = open + 1;
        }
    }
    out += text.substr(i);
    // Past 4096 characters the caller gets the original text back, not a shortened expansion.
    return out.size() > 4096 ? text : out;
}

}  // namespace rgw::platform::sim
