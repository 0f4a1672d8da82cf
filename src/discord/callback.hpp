#pragma once
// The loopback end of the OAuth2 redirect: one listener on 127.0.0.1 that
// takes only the browser's GET /callback with the state that was sent.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/loopback.hpp"

namespace rgw {

struct App;

namespace discord {

inline constexpr uint16_t kCallbackPort = 17891;
inline constexpr size_t kMaxRequestBytes = 8192;
inline constexpr uint32_t kCallbackWaitMs = 120000;

struct CallbackRequest {
    bool callback = false;  // a GET of /callback with a query
    std::string code, state, error;
};

// Reads a request head (the text up to its blank line). Query values are
// percent-decoded; a code holding anything but URL-safe characters is dropped.
CallbackRequest parseCallbackRequest(std::string_view head);

// The page the browser gets.
std::string callbackPage(bool linked);

struct Callback {
    std::string code;                                       // empty: timed out, cancelled or refused
    std::unique_ptr<platform::LoopbackConnection> browser;  // answered when the link is done
};

// Waits until the deadline for a callback carrying expectedState; every other
// connection gets an error page and the wait goes on. A callback with the
// right state but no code (the user declined) ends the wait.
Callback waitForCallback(App& app, platform::LoopbackListener& listener, const std::string& expectedState);
// The browser learns whether the link went through only once it has.
void answerBrowser(platform::LoopbackConnection& c, bool linked);

}  // namespace discord
}  // namespace rgw
