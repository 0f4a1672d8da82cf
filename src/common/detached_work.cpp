#include "common/detached_work.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace rgw::detached {

namespace {

struct Count {
    std::mutex lock;
    std::condition_variable ended;
    size_t running = 0;
};

// Never destroyed: a work may still be ending while static destructors run.
Count& count() {
    static Count* c = new Count;
    return *c;
}

}  // namespace

void start(std::function<void()> work) {
    auto& c = count();
    {
        std::lock_guard lock(c.lock);
        ++c.running;
    }
    auto done = [] {
        auto& c = count();
        std::lock_guard lock(c.lock);
        --c.running;
        c.ended.notify_all();
    };
    try {
        std::thread([work = std::move(work), done] {
            try {
                work();
            } catch (...) {
            }
            done();
        }).detach();
    } catch (...) {
        done();  // no thread could be made: nothing runs
        throw;
    }
}

size_t outstanding() {
    auto& c = count();
    std::lock_guard lock(c.lock);
    return c.running;
}

void waitAll() {
    auto& c = count();
    std::unique_lock lock(c.lock);
    c.ended.wait(lock, [&] { return c.running == 0; });
}

}  // namespace rgw::detached
