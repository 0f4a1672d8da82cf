/*
 * Runs one action at a time on a background thread and keeps what it raised for the page to
 * collect. start claims the slot through busy_, and the thread gives it back once its outcome is
 * stored. threadMutex_ covers the thread object, while doneMutex_ covers the running task, the
 * notes and the outcomes. While the action runs, its notices pass through noteRaised and its
 * counts through progress. The take calls empty their lists, so a line or outcome is handed out
 * once.
 */
#include "core/task_runner.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/activity_log.hpp"

namespace rgw {

namespace {
// The runner whose task runs on this thread, for progress().
thread_local TaskRunner* currentRunner = nullptr;
}  // namespace

TaskRunner::~TaskRunner() {
    wait();
}

bool TaskRunner::start(std::string cmd, std::string label, std::function<void()> action, TaskOrigin origin) {
    // The exchange tests and claims the slot in one step, so of two simultaneous callers only one
    // gets past it.
    if (busy_.exchange(true)) {
        notices_.notice("Already working.");
        return false;
    }
    std::lock_guard lock(threadMutex_);
    // The previous task has finished (busy was clear); collect its thread.
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard done(doneMutex_);
        // Filled from copies before the thread exists, because the lambda below moves cmd and
        // label away.
        running_ = {cmd, label, {}, std::chrono::steady_clock::now()};
    }
    try {
        thread_ =
            std::thread([this, cmd = std::move(cmd), label = std::move(label), action = std::move(action), origin] {
                std::vector<RaisedNotice> raised;
                currentRunner = this;
                {
                    NoticeCollector collect([&](const RaisedNotice& n) { noteRaised(cmd, label, n); });
                    if (hook_) hook_(true);
                    try {
                        action();
                    } catch (...) {
                        // An action reports its own failures; a stray exception must not end the program.
                    }
                    // Reached after a throwing action too, since the catch above swallows the
                    // exception, so the hook's start and end calls stay paired.
                    if (hook_) hook_(false);
                    raised = collect.take();
                }
                currentRunner = nullptr;
                if (origin == TaskOrigin::Shell) notices_.outcomeBalloon(label.empty() ? "Rigwarden" : label, raised);
                {
                    std::lock_guard done(doneMutex_);
                    if (!cmd.empty()) {
                        // At the limit the oldest outcome makes room: a ninth one pushes out the
                        // first.
                        if (finished_.size() >= kFinishedMax) finished_.erase(finished_.begin());
                        finished_.push_back({cmd, label, std::move(raised)});
                    }
                    running_ = {};
                    // Cleared under doneMutex_ after the outcome is stored: waitFor cannot miss
                    // the change between its test and its sleep, and whoever sees the slot free
                    // under that lock also finds the outcome.
                    busy_ = false;
                }
                done_.notify_all();
            });
    } catch (const std::system_error&) {
        {
            // No thread was created, so nothing else would free the slot; without this, later
            // starts would be refused.
            std::lock_guard done(doneMutex_);
            running_ = {};
            busy_ = false;
        }
        notices_.issue("Could not start a background task.");
        return false;
    }
    return true;
}

// Runs on the task's thread for each notice collected. The step is updated even for an unnamed
// task, and the host is woken only after the lock is released.
void TaskRunner::noteRaised(const std::string& cmd, const std::string& label, const RaisedNotice& n) {
    {
        std::lock_guard done(doneMutex_);
        running_.step = withoutStamp(n.text);
        if (cmd.empty()) return;  // an unnamed task has no page to tell
        if (notes_.size() >= kNotesMax) notes_.erase(notes_.begin());
        notes_.push_back({cmd, label, n});
    }
    notices_.wakeHost();
}

void TaskRunner::progress(size_t done, size_t total) {
    TaskRunner* self = currentRunner;
    if (!self) return;
    std::lock_guard lock(self->doneMutex_);
    // A count past the end is capped: progress(7, 5) shows 5 of 5.
    self->running_.done = std::min(done, total);
    self->running_.total = total;
}

std::vector<TaskNote> TaskRunner::takeNotes() {
    std::lock_guard done(doneMutex_);
    return std::exchange(notes_, {});
}

RunningTask TaskRunner::running() const {
    std::lock_guard done(doneMutex_);
    return running_;
}

std::vector<TaskOutcome> TaskRunner::takeFinished() {
    std::lock_guard done(doneMutex_);
    return std::exchange(finished_, {});
}

// Must not be called from inside the task, as a thread cannot join itself.
void TaskRunner::wait() {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) thread_.join();
}

// The limit covers the wait for busy_ to clear; the join after it has only the thread's last
// notification to wait for.
bool TaskRunner::waitFor(std::chrono::milliseconds limit) {
    {
        std::unique_lock done(doneMutex_);
        if (!done_.wait_for(done, limit, [this] { return !busy_; })) return false;
    }
    wait();  // the thread is past its last step; collect it
    return true;
}

}  // namespace rgw
