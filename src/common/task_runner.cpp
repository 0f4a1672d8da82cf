#include "common/task_runner.hpp"

#include <system_error>

#include "common/activity_log.hpp"

namespace rgw {

TaskRunner::~TaskRunner() {
    wait();
}

bool TaskRunner::start(std::function<void()> action) {
    if (busy_.exchange(true)) {
        notices_.notice("Already working.");
        return false;
    }
    std::lock_guard lock(threadMutex_);
    // The previous task has finished (busy was clear); collect its thread.
    if (thread_.joinable()) thread_.join();
    try {
        thread_ = std::thread([this, action = std::move(action)] {
            if (hook_) hook_(true);
            try {
                action();
            } catch (...) {
                // An action reports its own failures; a stray exception must not end the program.
            }
            if (hook_) hook_(false);
            {
                std::lock_guard done(doneMutex_);
                busy_ = false;
            }
            done_.notify_all();
        });
    } catch (const std::system_error&) {
        busy_ = false;
        notices_.issue("Could not start a background task.");
        return false;
    }
    return true;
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
