#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

struct SessionSnapshot {
    std::string when;  // "%02d:%02d:%02d" local time
    std::string label;
    uint32_t ramPercent = 0;
    uint64_t cFreeBytes = 0;
};

// The last 12 labelled moments of the run (launch, game session, pre-queue).
class SessionSnapshots {
public:
    static constexpr size_t kMax = 12;
    void add(SessionSnapshot s) {
        std::lock_guard lock(mutex_);
        list_.push_back(std::move(s));
        if (list_.size() > kMax) list_.pop_front();
    }
    std::vector<SessionSnapshot> list() const {
        std::lock_guard lock(mutex_);
        return {list_.begin(), list_.end()};
    }

private:
    mutable std::mutex mutex_;
    std::deque<SessionSnapshot> list_;
};

}  // namespace rgw
