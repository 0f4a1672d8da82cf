#pragma once
// The single background task slot: one long action at a time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rgw {

class Notices;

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
    bool start(std::function<void()> action);
    bool busy() const { return busy_; }
    // Waits for the running task, if any (tests, and the end of a script's input).
    void wait();
    // Waits at most the given time; true when no task runs any more.
    bool waitFor(std::chrono::milliseconds limit);

private:
    Notices& notices_;
    ThreadHook hook_;
    std::atomic<bool> busy_{false};
    std::mutex doneMutex_;
    std::condition_variable done_;
    std::mutex threadMutex_;
    std::thread thread_;
};

}  // namespace rgw
