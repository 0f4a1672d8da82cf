#pragma once
// The single background task slot: one long action at a time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/activity_log.hpp"

namespace rgw {

// What a finished task raised, for the page to show as that task's result.
struct TaskOutcome {
    std::string cmd, label;
    std::vector<RaisedNotice> notices;
};

struct RunningTask {
    std::string cmd, label;
    std::string step;  // the newest line the task raised, without its time prefix
    std::chrono::steady_clock::time_point started{};
    size_t done = 0, total = 0;  // progress of countable work; total 0 while there is none
};

// One line a running task raised, passed on to the page as it is raised.
struct TaskNote {
    std::string cmd, label;
    RaisedNotice notice;
};

// Who asked for a task: the page hears of it through its answers; the tray,
// the hotkey and the schedule get one balloon for its outcome.
enum class TaskOrigin { Page, Shell };

class TaskRunner {
public:
    // Run on each task thread around the action (COM apartment on Windows).
    using ThreadHook = std::function<void(bool starting)>;

    explicit TaskRunner(Notices& notices, ThreadHook hook = {}) : notices_(notices), hook_(std::move(hook)) {}
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Starts the action on a new thread, or raises "Already working." when busy.
    // Returns whether it started.
    bool start(std::function<void()> action) { return start({}, {}, std::move(action)); }
    // As above, naming the task: its outcome is kept for takeFinished.
    bool start(std::string cmd, std::string label, std::function<void()> action, TaskOrigin origin = TaskOrigin::Page);
    bool busy() const { return busy_; }
    // The running task's name and label; empty when idle or unnamed.
    RunningTask running() const;
    // Outcomes of named tasks that ended since the last call, oldest first.
    std::vector<TaskOutcome> takeFinished();
    // Lines running tasks raised since the last call, oldest first.
    std::vector<TaskNote> takeNotes();
    // Notes kept while nobody collects them (the fallback window does not).
    static constexpr size_t kNotesMax = 200;
    // From inside a task: done of total countable parts (files, targets, steps)
    // are through. Does nothing on any other thread.
    static void progress(size_t done, size_t total);
    // Finished outcomes kept while nobody collects them (the fallback window does not).
    static constexpr size_t kFinishedMax = 8;
    // Waits for the running task, if any (tests, and the end of a script's input).
    void wait();
    // Waits at most the given time; true when no task runs any more.
    bool waitFor(std::chrono::milliseconds limit);

private:
    Notices& notices_;
    ThreadHook hook_;
    std::atomic<bool> busy_{false};
    mutable std::mutex doneMutex_;  // also guards running_ and finished_
    void noteRaised(const std::string& cmd, const std::string& label, const RaisedNotice& n);
    RunningTask running_;
    std::vector<TaskOutcome> finished_;
    std::vector<TaskNote> notes_;
    std::condition_variable done_;
    std::mutex threadMutex_;
    std::thread thread_;
};

}  // namespace rgw
