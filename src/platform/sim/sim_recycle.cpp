// The simulated PC's Recycle Bin: the folder "$Recycle.Bin" at each drive's
// root. Emptying it deletes what is inside through the simulated files (so
// free space follows) and journals {"kind":"recycleBin","op":"empty","files":n}.
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

// Deletes what lies below a folder, deepest first; returns the files deleted.
// The folders still to finish are kept in a list, however deep the tree.
int emptyTree(SimFiles& files, const fs::path& host, const std::string& windows) {
    struct Folder {
        fs::path host;
        std::string windows;
        bool listed = false;
    };
    int removed = 0;
    std::vector<Folder> pending{{host, windows}};
    while (!pending.empty()) {
        if (pending.back().listed) {  // everything below it is done
            if (pending.size() > 1) files.removeEmptyDirectory(pending.back().windows);
            pending.pop_back();
            continue;
        }
        pending.back().listed = true;
        const Folder at = pending.back();
        std::error_code ec;
        for (auto it = fs::directory_iterator(at.host, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string child = at.windows + "\\" + it->path().filename().string();
            if (it->is_directory(ec) && !it->is_symlink(ec))
                pending.push_back({it->path(), child});
            else if (files.removeFile(child) == FileError::None)
                ++removed;
        }
    }
    return removed;
}

}  // namespace

bool SimShell::emptyRecycleBin() {
    int removed = 0;
    std::error_code ec;
    for (const auto& drive : fs::directory_iterator(m_.dir() / "drives", ec)) {
        const std::string letter = drive.path().filename().string();
        if (letter.size() != 1) continue;
        const std::string bin = letter + ":\\$Recycle.Bin";
        const fs::path host = m_.files.hostPath(bin);
        if (fs::is_directory(host, ec)) removed += emptyTree(m_.files, host, bin);
    }
    m_.journal({{"kind", "recycleBin"}, {"op", "empty"}, {"files", removed}});
    return true;
}

}  // namespace rgw::platform::sim
