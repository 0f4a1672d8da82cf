/*
 * Sends one HTTPS request to port 443 through the platform's network and hands back just the body.
 * The App overload of httpsGet forwards to the Network one, so both apply the same limits.
 */
#include "services/https_client.hpp"

#include "core/app.hpp"

namespace rgw {

std::string httpsGet(platform::Network& net, const std::string& host, const std::string& path, uint64_t maxBody,
                     const platform::HttpsLimits& limits) {
    return net.https({host, 443, "GET", path, kHttpsUserAgent, kHttpsGetHeaders, {}, maxBody, limits}).body;
}

std::string httpsGet(App& app, const std::string& host, const std::string& path, uint64_t maxBody,
                     const platform::HttpsLimits& limits) {
    return httpsGet(app.pc.network, host, path, maxBody, limits);
}

std::string httpsRequest(App& app, const std::string& host, const std::string& method, const std::string& path,
                         const std::string& headers, const std::string& body) {
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    const std::string headerText = headers.substr(0, headers.find('\0'));
    return app.pc.network.https({host, 443, method, path, kHttpsUserAgent, headerText, body}).body;
}

}  // namespace rgw
