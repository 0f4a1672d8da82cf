#include "webhost/page_assets.hpp"

#include "common/text.hpp"
#include "core/app.hpp"
#include "webhost/embedded_assets.hpp"

namespace rgw {

uint64_t pageFingerprint(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string writePageAssets(App& app) {
    auto& files = app.pc.files;
    const std::string ui = app.exeFile("ui");
    const std::string page = joinPath(ui, "app.html");
    // A standard user cannot write under Program Files: then there is no copy.
    if (files.createDirectories(joinPath(ui, "covers")) != platform::FileError::None ||
        files.createDirectories(joinPath(ui, "discord-protect")) != platform::FileError::None)
        return page;

    for (const char* cover : {"fn.jpg", "val.jpg", "mc.jpg"}) {
        auto data = assets::find(std::string("covers/") + cover);
        if (data && data->size() >= 32) files.write(joinPath(ui, std::string("covers\\") + cover), std::string(*data));
    }
    for (const char* name : {"dp.js", "dp.css"}) {
        auto data = assets::find(std::string("discord-protect/") + name);
        if (!data) continue;
        const std::string path = joinPath(ui, std::string("discord-protect\\") + name);
        if (files.read(path) != std::string(*data)) files.write(path, std::string(*data));
    }

    // A page the user edited stays. A page this program wrote and nobody
    // changed since is replaced, so an update's new page reaches its users.
    const std::string stamp = joinPath(ui, "app.html.stamp");
    if (auto data = assets::find("app.html")) {
        const std::string ours(*data);
        const std::string ourStamp = format("%016llx", static_cast<unsigned long long>(pageFingerprint(ours)));
        const auto current = files.read(page);
        bool write = !current;
        if (current && *current != ours) {
            const std::string written = files.read(stamp).value_or("");
            const std::string now = format("%016llx", static_cast<unsigned long long>(pageFingerprint(*current)));
            write = !written.empty() && written == now;
        }
        if (write && files.write(page, ours) == platform::FileError::None) files.write(stamp, ourStamp);
        if (current && *current == ours && files.read(stamp) != ourStamp) files.write(stamp, ourStamp);
    }
    return page;
}

}  // namespace rgw
