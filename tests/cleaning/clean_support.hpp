#pragma once
// Helpers shared by the cleaning tests: where the account's folders lie on a
// simulated PC and what the activity log says, kind by kind.
#include <string>
#include <vector>

#include "app/app.hpp"
#include "support/test_pc.hpp"

namespace rgw::test {

inline const std::string kLocal = "C:\\Users\\Gamer\\AppData\\Local";
inline std::string local(const std::string& rest) {
    return kLocal + "\\" + rest;
}
inline const std::string kQuarantine = local("Rigwarden\\Quarantine");

// One activity-log line: its kind ("Done", "Issue", "Notice" or "plain") and text without the time.
struct Said {
    std::string kind, text;
    bool operator==(const Said&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Said& s) {
    return o << s.kind << ": " << s.text;
}

inline std::vector<Said> said(App& app) {
    std::vector<Said> out;
    for (const auto& l : app.log.lines()) {
        const char* kind = "plain";
        if (l.colour.r == kDoneGreen.r) kind = "Done";
        if (l.colour.r == kIssueRed.r && l.colour.g == kIssueRed.g) kind = "Issue";
        if (l.colour.r == kNoticeAmber.r && l.colour.g == kNoticeAmber.g) kind = "Notice";
        out.push_back({kind, l.text.substr(l.text.find("] ") + 2)});
    }
    return out;
}

// Settings that keep a test's log to the action itself: no restore point, no clearing.
inline void quietSettings(App& app) {
    app.settings.autoRestorePoint = false;
    app.settings.clearLogOnAction = false;
}

}  // namespace rgw::test
