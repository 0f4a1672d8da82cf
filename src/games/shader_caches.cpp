#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_radar.hpp"
#include "platform/file_tree.hpp"
#include "services/remove_path.hpp"

namespace rgw {

namespace {

using platform::DirEntry;
using platform::FileError;
using platform::PathType;

struct Emptied {
    uint64_t removed = 0;  // bytes of the files that are gone
    bool left = false;     // something could not be removed
};

// Removes everything below dir and keeps dir itself (its rights stay as they
// are). Goes on past failures; counts only the files it removed. A dir that
// is a link or junction is deleted itself and made again as an empty folder:
// what it points at (any folder, System32 too) is never emptied.
Emptied emptyFolder(App& app, const std::string& dir) {
    Emptied out;
    if (app.pc.files.status(dir).link) {
        out.left =
            !removePath(app, dir) || (!app.settings.dryRun && app.pc.files.createDirectories(dir) != FileError::None);
        return out;
    }
    TreeWalk walk(app.pc.files);
    if (const FileError e = walk.enter(dir); e != FileError::None && e != FileError::NotFound) out.left = true;
    while (!walk.done()) {
        auto& f = walk.top();
        if (f.next == f.entries.size()) {
            const std::string emptied = f.dir;
            const bool below = walk.depth() > 1;
            walk.leave();
            if (below && !app.settings.dryRun && app.pc.files.removeEmptyDirectory(emptied) != FileError::None)
                out.left = true;
            continue;
        }
        const DirEntry entry = f.entries[f.next++];
        const std::string child = joinPath(f.dir, entry.name);
        if (entry.isDir && !entry.isLink) {
            if (walk.enter(child) != FileError::None) out.left = true;
        } else if (removePath(app, child)) {
            out.removed += entry.isDir ? 0 : entry.size;
        } else {
            out.left = true;
        }
    }
    return out;
}

}  // namespace

uint64_t measureShaderCaches(App& app) {
    auto& files = app.pc.files;
    const std::string base = app.pc.shell.knownFolder(platform::KnownFolder::LocalAppData);
    std::vector<EdgeState::Shader> list;
    uint64_t total = 0;
    if (!base.empty()) {
        for (const auto& loc : kShaderCaches) {
            const std::string path = joinPath(base, loc.folder);
            const auto st = files.status(path);
            // A folder whose status cannot be read still exists; it counts as empty.
            if (st.type != PathType::Directory && st.error == FileError::None) continue;
            const uint64_t bytes = st.type == PathType::Directory ? measurePath(files, path) : 0;
            total += bytes;
            list.push_back({loc.label, path, bytes});
        }
    }
    const size_t folders = list.size();
    bool balloon = false;
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.shaders = std::move(list);
        app.edge.shaderGb = static_cast<int>(total >> 30);
        if (total >= kShaderWarnBytes && !app.edge.shaderBalloonShown) balloon = app.edge.shaderBalloonShown = true;
    }
    app.notices.done("Shader caches: " + formatSize(total) + " across " + std::to_string(folders) +
                     " folders. Next match may hitch if you clear.");
    if (total >= kShaderWarnBytes) {
        app.notices.notice("Shader caches are over 8 GB. Clearing will hitch the next match while they rebuild.");
        if (balloon)
            app.notices.balloon("Shader cache", "Over 8 GB on disk. Clear from Edge when you can take a hitch.",
                                platform::BalloonIcon::Warning);
    }
    return total;
}

uint64_t clearShaderCaches(App& app) {
    std::vector<EdgeState::Shader> list;
    {
        std::lock_guard lock(app.edge.lock);
        list = app.edge.shaders;
    }
    if (list.empty()) {
        measureShaderCaches(app);
        std::lock_guard lock(app.edge.lock);
        list = app.edge.shaders;
    }
    uint64_t removed = 0;
    for (const auto& s : list) {
        const Emptied e = emptyFolder(app, s.path);
        removed += e.removed;
        std::string line = "Cleared " + s.name + " (" + formatSize(e.removed);
        if (e.left) line += ", some files in use were left";
        app.notices.plain(line + ")");
    }
    measureShaderCaches(app);
    app.notices.notice("Cleared " + formatSize(removed) +
                       " of shader cache. First game launch will rebuild (stutters).");
    return removed;
}

}  // namespace rgw
