#pragma once
// The two blocking HTTPS routines: one request per call, its own session,
// the whole body read into memory. The HTTP status is not looked at; an
// empty result means an empty body, a transport failure or an answer too
// large to take alike.
#include <string>

#include "platform/network.hpp"

namespace rgw {

struct App;

inline constexpr const char* kHttpsUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Rigwarden/1.4";
inline constexpr const char* kHttpsGetHeaders =
    "Accept: application/json, text/plain, */*\r\nAccept-Language: en-US,en;q=0.9\r\n";

// A small answer something on screen waits for (the server card, the public
// address): a host that does not answer is given up on within seconds.
inline constexpr platform::HttpsLimits kLookupLimits{5'000, 5'000, 10'000, 10'000, 20'000};
// A call of a web API for an action the user started (the account link).
inline constexpr platform::HttpsLimits kApiLimits{10'000, 10'000, 30'000, 30'000, 60'000};

// GET of path on host, port 443, with the extra GET headers. An answer of more
// than maxBody bytes is not read and comes back empty, as does one that takes
// longer than the limits allow.
std::string httpsGet(App& app, const std::string& host, const std::string& path,
                     uint64_t maxBody = platform::kDefaultMaxBody, const platform::HttpsLimits& limits = {});
// The same through the platform's network alone, for a fetch on a detached
// thread that may outlive the App.
std::string httpsGet(platform::Network& net, const std::string& host, const std::string& path,
                     uint64_t maxBody = platform::kDefaultMaxBody, const platform::HttpsLimits& limits = {});
// A request with the given method, extra header text (up to its first zero
// byte; none when empty) and body bytes (none when empty).
std::string httpsRequest(App& app, const std::string& host, const std::string& method, const std::string& path,
                         const std::string& headers, const std::string& body);

}  // namespace rgw
