#pragma once
// The activity log, the fallback window's timeline and toasts, and the notice
// kinds every action reports through. One lock guards all three lists.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace rgw {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

inline constexpr Colour kDoneGreen{0.32f, 0.90f, 0.50f, 1};
inline constexpr Colour kIssueRed{0.96f, 0.24f, 0.28f, 1};
inline constexpr Colour kNoticeAmber{0.96f, 0.76f, 0.22f, 1};
inline constexpr Colour kPlainGrey{0.80f, 0.80f, 0.83f, 1};
inline constexpr Colour kLightGrey{0.62f, 0.62f, 0.66f, 1};

struct LogLine {
    std::string text;
    Colour colour;
};

struct Toast {
    std::string title;
    std::string text;
    Colour colour;
    float life = 4.2f;
};

class ActivityLog {
public:
    static constexpr size_t kCapacity = 1000;
    static constexpr size_t kTrim = 250;
    static constexpr size_t kTimelineMax = 40;
    static constexpr size_t kToastsMax = 4;

    explicit ActivityLog(platform::Clock& clock) : clock_(clock) {}

    // Returns the line as stored, time prefix included.
    std::string add(const std::string& text, Colour colour);
    void addTimeline(const std::string& text, Colour colour);
    void addToast(const std::string& title, const std::string& text, Colour colour);
    std::string newest() const;
    void clear();
    std::vector<LogLine> lines() const;
    std::vector<LogLine> timeline() const;
    std::vector<Toast> toasts() const;
    // Counts toast lifetimes down by dt seconds and drops the expired ones.
    void ageToasts(float dt);
    // Every line's text, oldest first, each ended by a line feed.
    std::string exportText() const;

private:
    platform::Clock& clock_;
    mutable std::mutex mutex_;
    std::deque<LogLine> lines_;
    std::deque<LogLine> timeline_;
    std::deque<Toast> toasts_;
};

struct Settings;

// One notice as raised: kind is "done", "notice", "issue" or "plain"; text is
// its log line as stored, time prefix included.
struct RaisedNotice {
    std::string kind;
    std::string text;
};

// Collects the notices raised on its own thread while it lives, so one
// command's or one task's outcome can be told apart from everything else in
// the log. Collectors nest; the innermost one collects.
class NoticeCollector {
public:
    // onRaise, when given, hears each notice as it is raised (on the raising thread).
    explicit NoticeCollector(std::function<void(const RaisedNotice&)> onRaise = {});
    ~NoticeCollector();
    NoticeCollector(const NoticeCollector&) = delete;
    NoticeCollector& operator=(const NoticeCollector&) = delete;
    std::vector<RaisedNotice> take() { return std::move(raised_); }
    // Adds to the current thread's collector, if one lives.
    static void record(const char* kind, const std::string& text);
    // Whether a collector lives on this thread: the notice belongs to a command or a task.
    static bool active();

private:
    NoticeCollector* outer_;
    std::function<void(const RaisedNotice&)> onRaise_;
    std::vector<RaisedNotice> raised_;
};

// Done / Issue / Notice: a coloured log line, a timeline entry, a toast and,
// for one raised outside any command or task while the page is not in front,
// a tray balloon (a task's outcome gets its own one, outcomeBalloon). Safe
// from any thread.
class Notices {
public:
    Notices(ActivityLog& log, const Settings& settings, platform::Tray& tray)
        : log_(log), settings_(settings), tray_(tray) {}
    void done(const std::string& text) { raise("Done", "done", text, kDoneGreen); }
    void issue(const std::string& text) { raise("Issue", "issue", text, kIssueRed); }
    void notice(const std::string& text) { raise("Notice", "notice", text, kNoticeAmber); }
    void plain(const std::string& text);  // grey log line only
    // Balloons share one icon record, so they are serialised.
    void balloon(const std::string& title, const std::string& text, platform::BalloonIcon icon);
    // The one balloon of a task's outcome: its last Issue, else its last word, else
    // "<label> finished."; none while the page is in front.
    void outcomeBalloon(const std::string& label, const std::vector<RaisedNotice>& raised);
    // What the page last said of its window: in front (focused and shown) or not.
    void setPageInFront(bool front) { pageInFront_ = front; }
    bool pageInFront() const { return pageInFront_; }
    // Wakes the UI loop so it passes on what a task just raised.
    void wakeHost() { tray_.wake(); }

private:
    void raise(const char* title, const char* kind, const std::string& text, Colour colour);
    ActivityLog& log_;
    const Settings& settings_;
    platform::Tray& tray_;
    std::mutex balloonMutex_;
    std::atomic<bool> pageInFront_{false};
};

// A raised notice's text without its "[hh:mm:ss] " time prefix.
std::string withoutStamp(const std::string& line);

platform::BalloonIcon balloonIconFor(Colour c);

// The tray's balloon fields hold 63 and 255 UTF-16 units after their terminating zero.
inline constexpr size_t kBalloonTitleUnits = 63;
inline constexpr size_t kBalloonTextUnits = 255;
// The longest run of whole characters from the start of text that takes at
// most `units` UTF-16 units; bytes that are not well-formed UTF-8 become U+FFFD.
std::string cutToUtf16Units(std::string_view text, size_t units);

}  // namespace rgw
