#include "common/task_runner.hpp"

#include <system_error>
#include <utility>

#include "common/activity_log.hpp"

namespace rgw {

TaskRunner::~TaskRunner() {
    wait();
}

bool TaskRunner::start(std::string cmd, std::string label, std::function<void()> action) {
    if (busy_.exchange(true)) {
        notices_.notice("Already working.");
        return false;
    }
    std::lock_guard lock(threadMutex_);
    // The previous task has finished (busy was clear); collect its thread.
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard done(doneMutex_);
        running_ = {cmd, label};
    }
    try {
        thread_ = std::thread([this, cmd = std::move(cmd), label = std::move(label), action = std::move(action)] {
            std::vector<RaisedNotice> raised;
            {
                NoticeCollector collect;
                if (hook_) hook_(true);
                try {
                    action();
                } catch (...) {
                    // An action reports its own failures; a stray exception must not end the program.
                }
                if (hook_) hook_(false);
                raised = collect.take();
            }
            {
                std::lock_guard done(doneMutex_);
                if (!cmd.empty()) {
                    if (finished_.size() >= kFinishedMax) finished_.erase(finished_.begin());
                    finished_.push_back({cmd, label, std::move(raised)});
                }
                running_ = {};
                busy_ = false;
            }
            done_.notify_all();
        });
    } catch (const std::system_error&) {
        {
            std::lock_guard done(doneMutex_);
            running_ = {};
            busy_ = false;
        }
        notices_.issue("Could not start a background task.");
        return false;
    }
    return true;
}

RunningTask TaskRunner::running() const {
    std::lock_guard done(doneMutex_);
    return running_;
}

std::vector<TaskOutcome> TaskRunner::takeFinished() {
    std::lock_guard done(doneMutex_);
    return std::exchange(finished_, {});
}

void TaskRunner::wait() {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) thread_.join();
}

bool TaskRunner::waitFor(std::chrono::milliseconds limit) {
    {
        std::unique_lock done(doneMutex_);
        if (!done_.wait_for(done, limit, [this] { return !busy_; })) return false;
    }
    wait();  // the thread is past its last step; collect it
    return true;
}

}  // namespace rgw
