// The simulated PC's Recycle Bin: the folder "$Recycle.Bin" at each drive's
// root. Emptying it deletes what is inside through the simulated files (so
// free space follows) and journals {"kind":"recycleBin","op":"empty","files":n}.
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

// Deletes what lies below a folder, deepest first; returns the files deleted.
int emptyTree(SimFiles& files, const fs::path& host, const std::string& windows) {
    int removed = 0;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (auto it = fs::directory_iterator(host, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back(*it);
    for (const auto& e : entries) {
        const std::string child = windows + "\\" + e.path().filename().string();
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            removed += emptyTree(files, e.path(), child);
            files.removeEmptyDirectory(child);
        } else if (files.removeFile(child) == FileError::None) {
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
