#pragma once
// Linking the user's Discord account: OAuth2 with PKCE through the default
// browser and a loopback redirect, then the community server and its role.
#include <chrono>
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

// The whole link flow on the calling thread: the browser, then Discord's answers.
void linkDiscord(App& app);
// The page's "linkDiscord": runs linkDiscord on a thread of its own beside the
// task slot, which the wait for the browser (up to two minutes) must not hold.
void startLinkDiscord(App& app);
// The page's "cancelLinkDiscord": ends the wait for the browser; the
// listener closes within one wait slice.
void cancelLinkDiscord(App& app);
// Shutdown: cancels the wait and gives the link up to grace to end; false
// when it still runs (in Discord's answers), see endProcess.
bool endLinkDiscord(App& app, std::chrono::milliseconds grace);
// Posts an ended link's outcome to the page, as a task's is; true when there
// was one, and the page's state is then due. UI thread.
bool postLinkOutcome(App& app);
void unlinkDiscord(App& app);  // inline

}  // namespace rgw
