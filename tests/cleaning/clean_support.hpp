#pragma once
// Helpers shared by the cleaning tests: where the account's folders lie on a
// simulated PC and what the activity log says, kind by kind.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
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

// The simulated files, with hooks before each move and after each one that
// succeeded, and before each listing (called on the thread that lists).
class HookedFiles final : public platform::Files {
public:
    explicit HookedFiles(platform::Files& inner) : in_(inner) {}
    std::function<void(const std::string& from)> beforeMove;
    std::function<void()> afterMove;
    std::function<void(const std::string& dir)> beforeList;
    int manifestOpens = 0;

    using FE = platform::FileError;
    platform::PathType type(const std::string& p) override { return in_.type(p); }
    std::optional<std::string> read(const std::string& p, FE* e) override { return in_.read(p, e); }
    FE write(const std::string& p, const std::string& d) override { return in_.write(p, d); }
    FE createDirectories(const std::string& p) override { return in_.createDirectories(p); }
    FE removeFile(const std::string& p) override { return in_.removeFile(p); }
    FE removeEmptyDirectory(const std::string& p) override { return in_.removeEmptyDirectory(p); }
    FE move(const std::string& a, const std::string& b, bool r) override {
        if (beforeMove) beforeMove(a);
        const FE e = in_.move(a, b, r);
        if (e == FE::None && afterMove) afterMove();
        return e;
    }
    FE list(const std::string& d, const std::function<void(const platform::DirEntry&)>& each) override {
        if (beforeList) beforeList(d);
        return in_.list(d, each);
    }
    std::optional<platform::DiskSpace> diskSpace(const std::string& r) override { return in_.diskSpace(r); }
    bool isFixedDrive(const std::string& r) override { return in_.isFixedDrive(r); }
    platform::PathStatus status(const std::string& p) override { return in_.status(p); }
    FE copy(const std::string& a, const std::string& b) override { return in_.copy(a, b); }
    FE copyNew(const std::string& a, const std::string& b) override { return in_.copyNew(a, b); }
    FE append(const std::string& p, const std::string& d) override {
        if (endsWith(p, "manifest.tsv")) ++manifestOpens;
        return in_.append(p, d);
    }
    std::unique_ptr<platform::AppendFile> openAppend(const std::string& p, FE* e) override {
        if (endsWith(p, "manifest.tsv")) ++manifestOpens;
        return in_.openAppend(p, e);
    }

private:
    platform::Files& in_;
};

// The simulated PC's platform with its files seen through `files`.
inline platform::Platform withFiles(platform::sim::SimMachine& sim, platform::Files& files) {
    return {files,     sim.registry, sim.processes, sim.console, sim.shell, sim.tray, sim.system,
            sim.clock, {},           sim.network,   sim.programs};
}

}  // namespace rgw::test
