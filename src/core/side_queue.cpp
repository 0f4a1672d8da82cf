/*
 * Runs posted jobs in order on one worker thread and stores each job's notices as an outcome until
 * they are collected. One mutex guards the queue and its flags, and one condition variable serves
 * both the worker waiting for jobs and callers waiting for idleness. Stopping is final: later
 * posts are refused.
 */
#include "core/side_queue.hpp"

#include <system_error>
#include <utility>

namespace rgw {

SideQueue::~SideQueue() {
    stop();
}

bool SideQueue::post(std::string cmd, std::string label, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && waiting_.size() < kWaitingMax) {
            try {
                // The worker starts with the first job, so a run that sends none has no thread.
                if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
                waiting_.push_back({std::move(cmd), std::move(label), std::move(job)});
                changed_.notify_all();
                return true;
            } catch (const std::system_error&) {
                // No thread: refused below like a full queue.
            }
        }
    }
    notices_.notice("Already working.");
    return false;
}

void SideQueue::work() {
    if (hook_) hook_(true);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) break;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Set under the same lock as the pop, so wait() cannot find the queue empty while this job
        // is still to run.
        running_ = true;
        lock.unlock();
        std::vector<RaisedNotice> raised;
        {
            NoticeCollector collect;
            try {
                job.run();
            } catch (...) {
                // A command reports its own failures; a stray exception must not end the program.
            }
            raised = collect.take();
        }
        lock.lock();
        // A seventeenth uncollected outcome pushes out the oldest.
        if (finished_.size() >= kFinishedMax) finished_.erase(finished_.begin());
        finished_.push_back({std::move(job.cmd), std::move(job.label), std::move(raised)});
        running_ = false;
        changed_.notify_all();
    }
    lock.unlock();
    if (hook_) hook_(false);
}

std::vector<TaskOutcome> SideQueue::takeFinished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void SideQueue::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void SideQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        changed_.notify_all();
    }
    // Joined without the mutex, which the worker needs to store its last outcome and see
    // stopping_. A second call finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

}  // namespace rgw
