#pragma once
// The update offer and the feed check's bookkeeping. The offer is written by
// the feed check's thread and by page commands, and read by the state
// snapshot and the page's update message: always through the calls below.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace rgw {

struct FeedCheck;  // updater.cpp

struct UpdateOffer {
    bool pending = false;
    std::string url;
    std::string message;
    std::string version;  // the feed's version text; empty for an offer set by other means
};

struct UpdateState {
    UpdateOffer offer() const {
        std::lock_guard lock(mutex_);
        return offer_;
    }
    void setOffer(UpdateOffer o) {
        std::lock_guard lock(mutex_);
        offer_ = std::move(o);
    }
    // "skipUpdate": the offer ends; a later feed check offers this version no more.
    void skip() {
        std::lock_guard lock(mutex_);
        offer_.pending = false;
        skippedVersion_ = offer_.version;
    }
    std::string skippedVersion() const {
        std::lock_guard lock(mutex_);
        return skippedVersion_;
    }

    bool noticeSent = false;  // UI thread only: the page's update message goes out once per run

    // The running feed check's result slot, shared with its detached thread
    // (updater.cpp); UI thread only.
    std::shared_ptr<FeedCheck> feedCheck;
    uint32_t lastFeedCheckTick = 0;  // UI thread only
    bool feedChecked = false;        // UI thread only: the check at start has been started

private:
    mutable std::mutex mutex_;
    UpdateOffer offer_;
    std::string skippedVersion_;
};

}  // namespace rgw
