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

#include "common/activity_log.hpp"

namespace rgw {

// What a finished task raised, for the page to show as that task's result.
struct TaskOutcome {
    std::string cmd, label;
    std::vector<RaisedNotice> notices;
};

struct RunningTask {
    std::string cmd, label;
};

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
    bool start(std::string cmd, std::string label, std::function<void()> action);
    bool busy() const { return busy_; }
    // The running task's name and label; empty when idle or unnamed.
    RunningTask running() const;
    // Outcomes of named tasks that ended since the last call, oldest first.
    std::vector<TaskOutcome> takeFinished();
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
    RunningTask running_;
    std::vector<TaskOutcome> finished_;
    std::condition_variable done_;
    std::mutex threadMutex_;
    std::thread thread_;
};

}  // namespace rgw
