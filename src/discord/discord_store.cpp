#include "discord/discord_store.hpp"

#include "common/text.hpp"
#include "core/app.hpp"
#include "discord/discord_config.hpp"

namespace rgw::discordStore {

namespace {

void writeLink(App& app, std::string& out) {
    auto& d = app.discord;
    std::lock_guard lock(d.cardLock);
    out += std::string("duser ") + (d.linked ? "1" : "0") + "\t" + storeField(d.linkName) + "\t" +
           storeField(d.linkId) + "\t" + storeField(d.linkAvatar) + "\n";
}

// The last line counts; a link without a name is no link.
void readLink(StoreTarget& to, const std::vector<std::string>& lines) {
    bool linked = false;
    std::string name, id, avatar;
    for (const auto& l : lines) {
        auto f = split(l, '\t');
        f.resize(4);
        linked = f[0] == "1" && !f[1].empty();
        name = linked ? f[1] : "";
        id = linked ? f[2] : "";
        avatar = linked ? f[3] : "";
    }
    auto& d = to.app.discord;
    std::lock_guard lock(d.cardLock);
    d.linked = linked;
    d.linkName = std::move(name);
    d.linkId = std::move(id);
    d.linkAvatar = std::move(avatar);
}

void loadConfig(App& app) {
    discord::loadConfig(app);
}

void takeInOlderLink(StoreTarget& to, const std::string& text, bool) {
    auto lines = split(text, '\n');
    lines.resize(4);
    for (auto& l : lines) l = withoutCr(l);
    if (leadingInt(lines[0]) != 0 && !lines[1].empty()) {
        auto& d = to.app.discord;
        std::lock_guard lock(d.cardLock);
        d.linked = true;
        d.linkId = lines[1];
        d.linkName = lines[2];
        d.linkAvatar = lines[3];
    }
}

}  // namespace

const StoreSection kLink{"duser", writeLink, readLink, loadConfig};
const OlderFile kOlderLink{OlderFile::DataFolder, "discord-link.txt", takeInOlderLink};

}  // namespace rgw::discordStore
