#pragma once
#include <string>

namespace rgw {

struct UpdateState {
    bool pending = false;
    std::string url;
    std::string message;
    bool noticeSent = false;  // uiReady's update message goes out once per run
};

}  // namespace rgw
