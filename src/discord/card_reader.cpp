#include <algorithm>
#include <cctype>

#include "common/text.hpp"
#include "discord/discord_text.hpp"
#include "discord/server_card.hpp"

namespace rgw {

namespace discord {

namespace {

std::string clean(std::string s, size_t max) {
    return outsideText(s, max);
}

bool goodName(const std::string& name) {
    if (name.size() < 2 || name.size() > 32) return false;
    return std::count_if(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c); }) >= 2;
}

std::string cdnImage(const std::string& kind, const std::string& guildId, const std::string& hash, int size) {
    if (!isSnowflake(guildId) || !isImageHash(hash)) return {};
    return std::string("https://") + kCdnHost + "/" + kind + "/" + guildId + "/" + hash + imageExtension(hash) +
           "?size=" + std::to_string(size);
}

int clampCount(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 100000000));
}

}  // namespace

bool readWidget(Card& card, std::string_view answer) {
    if (answer.empty() || answer.find("\"code\"") != std::string_view::npos) return false;
    if (auto v = clean(textValue(answer, "name"), 100); !v.empty()) card.name = v;
    if (const long long n = numberValue(answer, "presence_count"); n >= 1) card.online = clampCount(n);
    if (auto v = checkedInvite(textValue(answer, "instant_invite")); !v.empty()) card.invite = v;
    if (auto v = textValue(answer, "id"); isSnowflake(v)) card.guildId = v;
    const size_t members = answer.find("\"members\"");
    if (members == std::string_view::npos) return true;
    const std::string_view list = answer.substr(members, 16000);
    size_t at = 0;
    while (card.people.size() < kMaxPeople) {
        at = list.find("\"username\":", at);
        if (at == std::string_view::npos) break;
        const std::string_view entry = list.substr(at, 800);
        at += 1;
        const std::string name = clean(textValue(entry, "username"), 64);
        if (!goodName(name)) continue;
        if (std::any_of(card.people.begin(), card.people.end(), [&](const auto& p) { return p.name == name; }))
            continue;
        card.people.push_back(
            {name, clean(textValue(entry, "status"), 16), checkedCdnUrl(textValue(entry, "avatar_url"))});
    }
    return true;
}

bool readInvite(Card& card, std::string_view answer) {
    if (answer.empty()) return false;
    const size_t g = answer.find("\"guild\"");
    const std::string_view guild = g == std::string_view::npos ? answer : answer.substr(g, 5000);
    if (card.name.empty() || card.name == "Quillhaven")
        if (auto v = clean(textValue(guild, "name"), 100); !v.empty()) card.name = v;
    card.online = std::max(card.online, clampCount(numberValue(guild, "approximate_presence_count")));
    if (const long long n = numberValue(guild, "approximate_member_count"); n >= 1) card.members = clampCount(n);
    card.guildId = textValue(guild, "id");
    if (!isSnowflake(card.guildId)) card.guildId = kDefaultGuildId;
    card.icon = textValue(guild, "icon");
    if (!isImageHash(card.icon)) card.icon.clear();
    card.iconUrl = cdnImage("icons", card.guildId, card.icon, 128);
    if (auto b = textValue(guild, "banner"); !b.empty())
        card.bannerUrl = cdnImage("banners", card.guildId, b, 512);
    else if (auto s = textValue(guild, "splash"); !s.empty())
        card.bannerUrl = cdnImage("splashes", card.guildId, s, 512);
    card.description = textValue(guild, "description");
    if (card.description.empty()) card.description = textValue(answer, "description");
    card.description = clean(card.description, 600);
    return true;
}

}  // namespace discord
}  // namespace rgw
