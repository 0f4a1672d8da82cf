#pragma once
// Linking the user's Discord account: OAuth2 with PKCE through the default
// browser and a loopback redirect, then the community server and its role.
#include <string>
#include <string_view>

namespace rgw {

struct App;

namespace discord {

// The token exchange body; the client secret only when one is configured.
std::string tokenRequestBody(const std::string& clientId, const std::string& code, const std::string& redirect,
                             const std::string& verifier, const std::string& clientSecret);
// The id of the role named "RGW User" in a role list answer; empty when none.
std::string roleIdIn(std::string_view roles);

}  // namespace discord

void linkDiscord(App& app);    // a task
void unlinkDiscord(App& app);  // inline

}  // namespace rgw
