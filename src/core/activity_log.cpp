/*
 * Turns each done, issue or notice into a stamped log line, a timeline entry and, as the settings
 * and the page's state allow, a toast and a tray balloon. Notices::raise drives this: ActivityLog
 * stores the line under its mutex and returns it stamped, and NoticeCollector::record gives that
 * same string to the calling thread's innermost collector. A list of collected notices can then go
 * to outcomeBalloon, which shows one of them. The three lists are bounded and drop their oldest
 * entries first; readers get copies, so they hold no lock while using them.
 */
#include "core/activity_log.hpp"

#include "common/text.hpp"
#include "core/settings.hpp"

namespace rgw {

std::string ActivityLog::add(const std::string& text, Colour colour) {
    const auto t = clock_.localNow();
    std::string line = format("[%02d:%02d:%02d] ", t.hour, t.minute, t.second) + text;
    std::lock_guard lock(mutex_);
    lines_.push_back({line, colour});
    // Trimming in blocks keeps it rare: the 1001st line drops the oldest 250, leaving 751, and the
    // next trim comes 250 lines later.
    if (lines_.size() > kCapacity) lines_.erase(lines_.begin(), lines_.begin() + kTrim);
    return line;
}

void ActivityLog::addTimeline(const std::string& text, Colour colour) {
    const auto t = clock_.localNow();
    std::string entry = format("%02d:%02d ", t.hour, t.minute) + text;
    std::lock_guard lock(mutex_);
    timeline_.push_back({std::move(entry), colour});
    if (timeline_.size() > kTimelineMax) timeline_.pop_front();
}

void ActivityLog::addToast(const std::string& title, const std::string& text, Colour colour) {
    std::lock_guard lock(mutex_);
    toasts_.push_back({title, text, colour, 4.2f});
    if (toasts_.size() > kToastsMax) toasts_.pop_front();
}

std::string ActivityLog::newest() const {
    std::lock_guard lock(mutex_);
    return lines_.empty() ? std::string() : lines_.back().text;
}

void ActivityLog::clear() {
    std::lock_guard lock(mutex_);
    // The timeline and the toasts stay as they are.
    lines_.clear();
}

std::vector<LogLine> ActivityLog::lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

std::vector<LogLine> ActivityLog::timeline() const {
    std::lock_guard lock(mutex_);
    return {timeline_.begin(), timeline_.end()};
}

std::vector<Toast> ActivityLog::toasts() const {
    std::lock_guard lock(mutex_);
    return {toasts_.begin(), toasts_.end()};
}

void ActivityLog::ageToasts(float dt) {
    std::lock_guard lock(mutex_);
    for (auto& t : toasts_) t.life -= dt;
    std::erase_if(toasts_, [](const Toast& t) { return t.life <= 0; });
}

std::string ActivityLog::exportText() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) out += l.text + "\n";
    return out;
}

platform::BalloonIcon balloonIconFor(Colour c) {
    // Red is tested first: kIssueRed (0.96, 0.24) gives Error, kNoticeAmber (0.96, 0.76) Warning,
    // and kDoneGreen, with red at 0.32, falls through to Info.
    if (c.r > 0.8f && c.g < 0.4f) return platform::BalloonIcon::Error;
    if (c.r > 0.6f && c.g > 0.6f) return platform::BalloonIcon::Warning;
    return platform::BalloonIcon::Info;
}

namespace {
// One pointer per thread, so record() needs no lock and never sees another thread's collector.
thread_local NoticeCollector* currentCollector = nullptr;
}  // namespace

NoticeCollector::NoticeCollector(std::function<void(const RaisedNotice&)> onRaise)
    : outer_(currentCollector), onRaise_(std::move(onRaise)) {
    currentCollector = this;
}

NoticeCollector::~NoticeCollector() {
    // Restoring the outer collector is right only if collectors end in reverse order on the thread
    // that made them.
    currentCollector = outer_;
}

void NoticeCollector::record(const char* kind, const std::string& text) {
    if (!currentCollector) return;
    currentCollector->raised_.push_back({kind, text});
    // The callback gets a reference into raised_, so it must not raise a notice on this thread:
    // that would re-enter here and could move the vector's elements.
    if (currentCollector->onRaise_) currentCollector->onRaise_(currentCollector->raised_.back());
}

bool NoticeCollector::active() {
    return currentCollector != nullptr;
}

std::string withoutStamp(const std::string& line) {
    // ActivityLog::add's prefix: "[hh:mm:ss] ".
    if (line.size() >= 11 && line[0] == '[' && line[9] == ']' && line[10] == ' ') return line.substr(11);
    return line;
}

void Notices::plain(const std::string& text) {
    NoticeCollector::record("plain", log_.add(text, kPlainGrey));
}

void Notices::raise(const char* title, const char* kind, const std::string& text, Colour colour) {
    // A command's or a task's notices reach the user through its answer or its
    // outcome; only what happens on its own (a guard, a schedule) is ballooned.
    const bool own = NoticeCollector::active();
    NoticeCollector::record(kind, log_.add(text, colour));
    log_.addTimeline(text, colour);
    // The setting silences only toasts and balloons; the log, the timeline and the collector
    // already have the notice.
    if (!settings_.toasts) return;
    log_.addToast(title, text, colour);
    if (!own && !pageInFront_) balloon(title, text, balloonIconFor(colour));
}

void Notices::outcomeBalloon(const std::string& label, const std::vector<RaisedNotice>& raised) {
    if (pageInFront_) return;
    const RaisedNotice* best = nullptr;
    // No break, so the last issue wins: for done, issue, done the balloon shows the issue.
    for (const auto& n : raised)
        if (n.kind == "issue") best = &n;
    if (!best)
        for (const auto& n : raised)
            if (n.kind != "plain") best = &n;
    if (!best) return balloon("Rigwarden", label + " finished.", platform::BalloonIcon::Info);
    const auto icon = best->kind == "issue"    ? platform::BalloonIcon::Error
                      : best->kind == "notice" ? platform::BalloonIcon::Warning
                                               : platform::BalloonIcon::Info;
    balloon(label, withoutStamp(best->text), icon);
}

std::string cutToUtf16Units(std::string_view text, size_t units) {
    const std::string valid = validUtf8(text);
    size_t used = 0, end = 0;
    while (end < valid.size()) {
        const auto lead = static_cast<unsigned char>(valid[end]);
        // The lead byte alone gives the length, which holds only because validUtf8 ran first.
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const size_t need = bytes == 4 ? 2 : 1;  // past U+FFFF: a surrogate pair
        // A pair is never split: with units = 2, "a" and then a four-byte character would need 3,
        // so only "a" is kept.
        if (used + need > units) break;
        used += need;
        end += bytes;
    }
    return valid.substr(0, end);
}

void Notices::balloon(const std::string& title, const std::string& text, platform::BalloonIcon icon) {
    if (!settings_.toasts) return;
    std::lock_guard lock(balloonMutex_);
    tray_.balloon(cutToUtf16Units(title, kBalloonTitleUnits), cutToUtf16Units(text, kBalloonTextUnits), icon);
}

}  // namespace rgw
