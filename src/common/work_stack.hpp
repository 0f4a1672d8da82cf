#pragma once
// A bounded pool for work that makes more work as it goes, such as a folder
// walk where listing a folder makes a task of each folder in it. Tasks are
// taken last in, first out, so each thread goes depth first and what waits
// stays near what one depth-first walk per thread holds. Threads start only
// while tasks wait with no thread free for them, up to the bound, and all
// have ended when run() returns (nothing outlives the call that started it).
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace rgw {

// Threads for a walk of the disk: as many as the machine runs at once, at
// most 8 (past that the disk and the file system's locks are the limit).
inline size_t walkThreads() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

template <class Task>
class WorkStack {
public:
    // work(task) runs once for each task, on up to `threads` threads, the
    // caller of run() being one of them; it may push() more tasks, and must
    // not throw.
    WorkStack(size_t threads, std::function<void(Task&)> work)
        : threads_(std::max<size_t>(threads, 1)), work_(std::move(work)) {}
    WorkStack(const WorkStack&) = delete;
    WorkStack& operator=(const WorkStack&) = delete;
    ~WorkStack() { run(); }

    void push(Task task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (idle_ > 0) ready_.notify_one();
        // One task more than the idle threads take is left for the thread that
        // pushed it, which is about to be free (a folder with one folder in it).
        if (tasks_.size() > idle_ + 1 && pool_.size() + 1 < threads_) {
            try {
                pool_.emplace_back([this] { drain(); });
            } catch (const std::system_error&) {
                threads_ = pool_.size() + 1;  // no more threads now: the ones there do the work
            }
        }
    }

    // Runs tasks until none waits and none runs, then joins the pool.
    void run() {
        drain();
        std::vector<std::thread> pool;
        {
            std::lock_guard lock(mutex_);
            pool.swap(pool_);
        }
        for (auto& t : pool) t.join();
    }

private:
    void drain() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (tasks_.empty()) {
                if (running_ == 0) {
                    ready_.notify_all();  // every thread waiting sees there is nothing left
                    return;
                }
                ++idle_;
                ready_.wait(lock, [this] { return !tasks_.empty() || running_ == 0; });
                --idle_;
                continue;
            }
            Task task = std::move(tasks_.back());
            tasks_.pop_back();
            ++running_;
            lock.unlock();
            work_(task);
            lock.lock();
            --running_;
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    size_t threads_;
    std::function<void(Task&)> work_;
    std::vector<Task> tasks_;
    std::vector<std::thread> pool_;
    size_t idle_ = 0, running_ = 0;
};

}  // namespace rgw
