/*
 * Links a Discord account on a thread of its own, from the browser's consent page to the role on
 * the server. startLinkDiscord starts that thread, linkDiscord gets an authorization code through
 * the loopback callback, and finishLink trades it for a token, reads the user, joins the server
 * and applies the role. The configuration, the card fields and the outcome each have their own
 * lock. The linking flag keeps a second link or an unlink out while one runs. The notices gathered
 * on the thread wait in linkOutcome until postLinkOutcome sends them to the page.
 */
#include "discord/account_link.hpp"

#include <thread>

#include "common/hex.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "core/page_post.hpp"
#include "discord/callback.hpp"
#include "discord/discord_config.hpp"
#include "discord/discord_text.hpp"
#include "discord/server_card.hpp"
#include "persistence/store_file.hpp"
#include "platform/crypto.hpp"
#include "services/https_client.hpp"

namespace rgw {

namespace discord {

// Each value is URL-encoded, so an & or = inside one cannot start a new field. The redirect must
// equal the one in the authorize link, and the verifier must be the text whose hash went out as
// the challenge.
std::string tokenRequestBody(const std::string& clientId, const std::string& code, const std::string& redirect,
                             const std::string& verifier, const std::string& clientSecret) {
    std::string body = "client_id=" + urlEncode(clientId) + "&grant_type=authorization_code&code=" + urlEncode(code) +
                       "&redirect_uri=" + urlEncode(redirect) + "&code_verifier=" + urlEncode(verifier);
    if (!clientSecret.empty()) body += "&client_secret=" + urlEncode(clientSecret);
    return body;
}

// Searches the text instead of parsing it: it finds the name in either spacing, then goes back to
// the nearest "id" key. That key counts only if it lies after the last opening brace before the
// name. In [{"id":"1","name":"A"},{"name":"RGW User"}] the nearest id belongs to the first object,
// so the result is empty.
std::string roleIdIn(std::string_view roles) {
    size_t at = roles.find("\"name\":\"RGW User\"");
    if (at == std::string_view::npos) at = roles.find("\"name\": \"RGW User\"");
    if (at == std::string_view::npos) return {};
    const std::string_view before = roles.substr(0, at);
    const size_t object = before.rfind('{');
    const size_t id = before.rfind("\"id\"");
    if (id == std::string_view::npos || (object != std::string_view::npos && id < object)) return {};
    std::string v = textValue(roles.substr(id), "id");
    return isSnowflake(v) ? v : std::string();
}

}  // namespace discord

namespace {

using namespace discord;

struct Answer {
    bool ok = false;  // a 2xx answer
    std::string body;
};

// The body is returned whatever the status, so a caller that depends on success must test ok.
// Header lines are passed with their own line ends.
Answer call(App& app, const std::string& method, const std::string& path, const std::string& headers,
            const std::string& body) {
    const auto r = app.pc.network.https(
        {kWebHost, 443, method, path, kHttpsUserAgent, headers, body, platform::kDefaultMaxBody, kApiLimits});
    return {r.answered && r.status >= 200 && r.status < 300, r.body};
}

// Looks only at the first character that is not white space; an empty body or a JSON object gives
// false.
bool bodyIsList(const std::string& body) {
    const size_t at = body.find_first_not_of(" \t\r\n");
    return at != std::string::npos && body[at] == '[';
}

// A configured role id is returned without any request. Otherwise the list is searched first and a
// role created only if none is found; an empty result means no usable id.
std::string findOrCreateRole(App& app, const DiscordConfig& c) {
    if (!c.roleId.empty()) return c.roleId;
    const std::string path = "/api/v10/guilds/" + c.guildId + "/roles";
    const std::string bot = "Authorization: Bot " + c.botToken + "\r\n";
    const Answer list = call(app, "GET", path, bot, {});
    // Only a list that was read and holds no such role may lead to a new one.
    if (!list.ok || !bodyIsList(list.body)) return {};
    std::string id = roleIdIn(list.body);
    if (id.empty()) {
        const Answer made = call(app, "POST", path, bot + "Content-Type: application/json\r\n",
                                 R"({"name":"RGW User","mentionable":true,"hoist":true,"color":15548997})");
        if (made.ok) id = textValue(made.body, "id");
        if (!isSnowflake(id)) id.clear();
    }
    if (!id.empty()) {
        std::lock_guard lock(app.discord.configLock);
        // The requests ran without the lock and c is a copy, so the shared configuration may by
        // now name another guild, where this role id would not belong.
        if (app.discord.config.guildId == c.guildId) app.discord.config.roleId = id;
    }
    return id;
}

// Holds a flag true for the length of a scope, so an early return or an exception also lowers it.
struct LinkFlag {
    explicit LinkFlag(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~LinkFlag() { flag = false; }
    std::atomic<bool>& flag;
};

// Steps after the browser came back; the notice texts are the outcome.
bool finishLink(App& app, const DiscordConfig& c, const std::string& code, const std::string& redirect,
                const std::string& verifier) {
    const Answer tok = call(app, "POST", "/api/oauth2/token", "Content-Type: application/x-www-form-urlencoded\r\n",
                            tokenRequestBody(c.clientId, code, redirect, verifier, c.clientSecret));
    // The status is not tested here; an answer without an access_token is what counts as failure.
    const std::string token = textValue(tok.body, "access_token");
    if (token.empty()) {
        app.notices.issue("Discord token failed. Add the redirect " + redirect + " in the Discord portal.");
        return false;
    }
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    const std::string me = call(app, "GET", "/api/v10/users/@me", bearer, {}).body;
    const std::string userId = textValue(me, "id");
    // The id becomes part of request paths and of the avatar address, so anything but a snowflake
    // ends the link.
    if (!isSnowflake(userId)) {
        app.notices.issue("Could not read Discord user.");
        return false;
    }
    std::string name = textValue(me, "global_name");
    if (name.empty()) name = textValue(me, "username");
    name = outsideText(name, 64);
    const std::string avatar = textValue(me, "avatar");
    // An avatar value that is not an image hash leaves the address empty, and no picture is
    // fetched further down.
    const std::string avatarUrl =
        isImageHash(avatar) ? std::string("https://") + kCdnHost + "/avatars/" + userId + "/" + avatar + ".png"
                            : std::string();
    const std::string member = "/api/v10/guilds/" + c.guildId + "/members/" + userId;
    call(app, "PUT", member, "Authorization: Bot " + c.botToken + "\r\nContent-Type: application/json\r\n",
         "{\"access_token\":\"" + token + "\"}");  // already a member is fine
    // From here on nothing makes the link fail: a role that is missing or cannot be applied
    // changes only the notice, and the account is still recorded as linked.
    const std::string role = findOrCreateRole(app, c);
    if (role.empty()) {
        app.notices.notice("Linked as " + name +
                           " but could not create/find the RGW User role. Set roleId in discord.json.");
    } else if (call(app, "PUT", member + "/roles/" + role, "Authorization: Bot " + c.botToken + "\r\n", {}).ok) {
        app.notices.done("Linked Discord: " + name + " \u2014 RGW User role applied.");
    } else {
        app.notices.notice("Linked as " + name + " but the RGW User role could not be applied.");
    }
    {
        // The fields change together under the lock, so a reader holding it never sees the new
        // name with the old id. The picture is cleared because it belonged to the previous avatar.
        std::lock_guard lock(app.discord.cardLock);
        auto& d = app.discord;
        d.linked = true;
        d.linkId = userId;
        d.linkName = name;
        d.linkAvatar = avatarUrl;
        d.linkAvatarImage.clear();
    }
    // Comes before the picture is fetched, so saving the link does not wait for that download.
    StoreFile::save(app);
    if (!avatarUrl.empty()) {
        std::string image = fetchCdnImage(app, avatarUrl);
        std::lock_guard lock(app.discord.cardLock);
        // The fetch ran without the lock; its picture is kept only if the card still shows the
        // same avatar.
        if (app.discord.linkAvatar == avatarUrl) app.discord.linkAvatarImage = std::move(image);
    }
    return true;
}

}  // namespace

// Returns early with a notice when a step fails. The order matters: configuration, random values,
// listener, browser, wait, and only then the requests that use the code.
void linkDiscord(App& app) {
    // Already set when startLinkDiscord made the thread. It clears on return, shortly before the
    // thread stores its notices, so joining the thread is what makes sure they are stored.
    LinkFlag busy(app.discord.linking);
    const bool readable = loadConfig(app);
    DiscordConfig c;
    std::string where;
    {
        std::lock_guard lock(app.discord.configLock);
        // The whole link works from this copy, so a configuration change meanwhile cannot mix two
        // setups.
        c = app.discord.config;
        where = app.discord.configPath;
    }
    if (!readable) {
        app.notices.issue("Discord link configuration could not be read: " + where);
        return;
    }
    if (!c.complete()) {
        const bool beside = iequals(where, app.exeFile("discord.json"));
        app.notices.issue(beside
                              ? std::string("Discord bot is not set up. Put botToken in discord.json next to the exe.")
                              : "Discord bot is not set up. Put botToken in " + where + ".");
        // The file the notice names sits beside the discord.json to fill in.
        const std::string guide = joinPath(parentPath(where), "DISCORD-LINK.txt");
        // Written only where nothing exists at that path, so a guide already there keeps its
        // content.
        if (app.pc.files.type(guide) == platform::PathType::None) app.pc.files.write(guide, kSetupGuide);
        app.notices.notice("Open DISCORD-LINK.txt \u2014 5 minute setup. The tool creates the RGW User role itself.");
        return;
    }
    app.notices.plain("Opening Discord to link your account...");
    uint8_t stateBytes[16], verifierBytes[32];
    std::optional<platform::Sha256Digest> challengeDigest;
    std::string verifier;
    // The digest stays empty if either random fill or the hash fails, so the one test below covers
    // all three.
    if (platform::randomBytes(stateBytes, sizeof stateBytes) &&
        platform::randomBytes(verifierBytes, sizeof verifierBytes)) {
        verifier = base64Url32(verifierBytes);
        // Hashes the encoded text, not the raw bytes, because that text is what the token request
        // later sends as code_verifier.
        challengeDigest = platform::sha256(verifier);
    }
    if (!challengeDigest) {
        app.notices.issue("Discord link could not start: the system's random generator or SHA-256 is unavailable.");
        return;
    }
    // Goes out in the link and into waitForCallback, tying the browser's answer to this attempt.
    // Sixteen bytes make 32 hex digits, which need no URL encoding.
    const std::string state = hexOf(stateBytes, sizeof stateBytes, true);
    const std::string challenge = base64Url32(challengeDigest->data());
    const std::string redirect = format("http://127.0.0.1:%u/callback", unsigned{kCallbackPort});
    // Listening before the browser opens, so a quick redirect finds the listener.
    auto listener = app.pc.loopback.listen(kCallbackPort);
    if (!listener) {
        app.notices.issue(
            format("Discord link could not start: port %u on 127.0.0.1 is in use.", unsigned{kCallbackPort}));
        return;
    }
    const std::string url =
        std::string("https://") + kWebHost + "/api/oauth2/authorize?client_id=" + urlEncode(c.clientId) +
        "&redirect_uri=" + urlEncode(redirect) + "&response_type=code&scope=" + urlEncode("identify guilds.join") +
        "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256&prompt=consent";
    // Opening the browser may take time, so it has a thread of its own and the wait starts at
    // once. That thread refers to app and must be joined before this function returns.
    std::thread opener([&app, url] { app.pc.shell.open(url); });
    Callback cb;
    {
        LinkFlag waiting(app.discord.linkWaiting);
        cb = waitForCallback(app, *listener, state);
    }
    // Closes the listener before the calls to Discord; the browser's own connection stays in cb
    // for the answer at the end.
    listener.reset();
    opener.join();
    if (cb.code.empty()) {
        app.notices.issue("Discord link timed out or was cancelled.");
        return;
    }
    bool linked = false;
    // An exception is caught here so that the browser still gets its page, with linked left false.
    try {
        linked = finishLink(app, c, cb.code, redirect, verifier);
    } catch (...) {
        app.notices.issue("Could not read Discord user.");
    }
    answerBrowser(*cb.browser, linked);
}

// Tests linking and sets it in separate steps, so it relies on its calls coming from one thread.
void startLinkDiscord(App& app) {
    auto& d = app.discord;
    if (d.linking) {
        app.notices.notice("Discord link is already running. Finish it in your browser or cancel it.");
        return;
    }
    if (d.linkThread.joinable()) d.linkThread.join();  // it has ended: linking was clear
    // Reset before the new thread starts, or a cancel from an earlier link would end this one's
    // wait.
    d.linkCancel = false;
    d.linking = true;  // before the thread runs, so a second click is refused
    d.linkThread = std::thread([&app] {
        std::vector<RaisedNotice> raised;
        {
            NoticeCollector collect;
            try {
                linkDiscord(app);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it becomes a
                // notice.
                app.notices.issue("Discord link failed.");
            }
            raised = collect.take();
        }
        {
            std::lock_guard lock(app.discord.outcomeLock);
            app.discord.linkOutcome = std::move(raised);
        }
        app.discord.linking = false;
    });
}

bool postLinkOutcome(App& app) {
    std::optional<std::vector<RaisedNotice>> raised;
    {
        std::lock_guard lock(app.discord.outcomeLock);
        // The swap leaves the shared slot empty, so an outcome is posted once. A link that raised
        // no notices still counts as an outcome, because the optional is set.
        raised.swap(app.discord.linkOutcome);
    }
    if (!raised) return false;
    // Told as a task's outcome is, so the page shows it the same way.
    postTo(app.host, taskDoneJson("linkDiscord", "Link Discord", *raised));
    return true;
}

void cancelLinkDiscord(App& app) {
    // Also before the wait has begun: the wait then ends at its first look.
    if (app.discord.linking) app.discord.linkCancel = true;
}

// Looks at the flag every 10 ms until the grace runs out. On false the thread is still joinable,
// and destroying a joinable std::thread ends the program, so the caller must not let that happen.
bool endLinkDiscord(App& app, std::chrono::milliseconds grace) {
    auto& d = app.discord;
    d.linkCancel = true;
    const auto until = std::chrono::steady_clock::now() + grace;
    while (d.linking && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (d.linking) return false;
    if (d.linkThread.joinable()) d.linkThread.join();
    return true;
}

void unlinkDiscord(App& app) {
    // A running link could fill the card again after it was cleared here.
    if (app.discord.linking) {
        app.notices.notice("Discord link is still running. Unlink once it has finished.");
        return;
    }
    {
        std::lock_guard lock(app.discord.cardLock);
        auto& d = app.discord;
        d.linked = false;
        d.linkId.clear();
        d.linkName.clear();
        d.linkAvatar.clear();
        d.linkAvatarImage.clear();
    }
    app.pc.files.removeFile(app.dataFile("discord-link.txt"));
    app.notices.plain("Discord unlinked on this PC. The server role stays until a mod removes it.");
}

}  // namespace rgw
