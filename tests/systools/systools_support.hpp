#pragma once
// What a test of the system tools looks at: the notices raised (kind and
// text, from the log's coloured lines), the command lines run and the log's
// plain lines.
#include <string>
#include <vector>

#include "support/test_pc.hpp"
#include "systools/system_snapshot.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {

struct Raised {
    std::string kind;  // "Done", "Issue" or "Notice"
    std::string text;
    bool operator==(const Raised&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Raised& r) {
    return o << r.kind << ": " << r.text;
}

// Every tray balloon shown, notices and the features' own: an action called
// outside any command or task, with the page not in front, balloons each notice.
inline std::vector<Raised> balloons(const TestPc& pc) {
    std::vector<Raised> out;
    for (const auto& b : pc.journal("balloon")) out.push_back({b.value("title", ""), b.value("text", "")});
    return out;
}

// The Done, Issue and Notice lines of the log, oldest first, without their time prefix.
inline std::vector<Raised> raised(TestPc& pc) {
    auto same = [](const Colour& a, const Colour& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    std::vector<Raised> out;
    for (const auto& l : pc.app().log.lines()) {
        const char* kind = same(l.colour, kDoneGreen)     ? "Done"
                           : same(l.colour, kIssueRed)    ? "Issue"
                           : same(l.colour, kNoticeAmber) ? "Notice"
                                                          : nullptr;
        if (kind) out.push_back({kind, withoutStamp(l.text)});
    }
    return out;
}

inline std::vector<std::string> commandLines(const TestPc& pc) {
    std::vector<std::string> out;
    for (const auto& c : pc.journal("command")) out.push_back(c.value("line", ""));
    return out;
}

// Log lines without their "[hh:mm:ss] " prefix.
inline std::vector<std::string> logTexts(App& app) {
    std::vector<std::string> out;
    for (const auto& l : app.log.lines()) out.push_back(l.text.size() > 11 ? l.text.substr(11) : l.text);
    return out;
}

// Starts the App and takes its first snapshot of the machine, as start-up does.
inline App& started(TestPc& pc) {
    App& app = pc.app();
    systools::refreshSnapshot(app);
    return app;
}

// A page command, waited for when it runs as a task or beside the task slot
// (a side command may start a task, so it is waited for first).
inline void send(App& app, const std::string& cmd) {
    dispatch(app, {cmd, "", "", ""});
    app.side.wait();
    app.tasks.wait();
}

}  // namespace rgw::test
