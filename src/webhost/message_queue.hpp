#pragma once
// Page-to-native messages handed from a bridge's own threads to the UI thread.
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace rgw {

class MessageQueue {
public:
    void push(std::string m) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(m));
    }
    std::optional<std::string> pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        std::string m = std::move(items_.front());
        items_.pop_front();
        return m;
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> items_;
};

}  // namespace rgw
