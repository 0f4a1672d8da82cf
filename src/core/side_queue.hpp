#pragma once
// Short commands that wait on an outside tool (a ping, powercfg, netsh) run
// here, one after another on one worker thread beside the task slot, so the
// UI thread never waits on a tool and a running task refuses none of them.
// Each one's notices are kept as its outcome, for its answer to the page.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/activity_log.hpp"
#include "core/task_runner.hpp"

namespace rgw {

class SideQueue {
public:
    explicit SideQueue(Notices& notices, TaskRunner::ThreadHook hook = {})
        : notices_(notices), hook_(std::move(hook)) {}
    ~SideQueue();
    SideQueue(const SideQueue&) = delete;
    SideQueue& operator=(const SideQueue&) = delete;

    // Commands waiting beyond the running one; a further one is refused.
    static constexpr size_t kWaitingMax = 8;
    // Outcomes kept while nobody collects them (the fallback window does not).
    static constexpr size_t kFinishedMax = 16;

    // Queues the job, or raises "Already working." when the queue is full or
    // stopped. Returns whether it was queued.
    bool post(std::string cmd, std::string label, std::function<void()> job);
    // Outcomes of the jobs that ended since the last call, oldest first.
    std::vector<TaskOutcome> takeFinished();
    // Waits until no job waits or runs (tests, and the end of a script's input).
    void wait();
    // Drops the jobs that have not started and waits for the running one,
    // which sees the quit request: a console tool is then left to itself.
    void stop();

private:
    struct Job {
        std::string cmd, label;
        std::function<void()> run;
    };
    void work();

    Notices& notices_;
    TaskRunner::ThreadHook hook_;
    std::mutex mutex_;  // guards everything below but thread_'s start and join
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    bool running_ = false;
    bool stopping_ = false;
    std::vector<TaskOutcome> finished_;
    std::thread thread_;
};

}  // namespace rgw
