#include "cleaning/path_tools.hpp"

#include "app/app.hpp"
#include "common/text.hpp"

namespace rgw {

using platform::DirEntry;
using platform::FileError;
using platform::PathType;

namespace {

// Adds the sizes of the files below dir; false when a folder could not be listed.
bool addTree(platform::Files& files, const std::string& dir, uint64_t& total) {
    bool ok = true;
    const FileError e = files.list(dir, [&](const DirEntry& entry) {
        if (!ok) return;
        if (!entry.isDir)
            total += entry.size;
        else if (!entry.isLink)
            ok = addTree(files, joinPath(dir, entry.name), total);
    });
    return ok && e == FileError::None;
}

}  // namespace

FileError listFolder(platform::Files& files, const std::string& dir, std::vector<DirEntry>& entries) {
    return files.list(dir, [&](const DirEntry& e) { entries.push_back(e); });
}

uint64_t measurePath(platform::Files& files, const std::string& path) {
    const auto st = files.status(path);
    if (st.error != FileError::None) return 0;
    if (st.type == PathType::File) return st.size;
    if (st.type != PathType::Directory) return 0;
    uint64_t total = 0;
    addTree(files, path, total);
    return total;
}

FileError removeTree(platform::Files& files, const std::string& dir) {
    std::vector<DirEntry> entries;
    if (FileError e = listFolder(files, dir, entries); e != FileError::None) return e;
    for (const auto& entry : entries) {
        const std::string child = joinPath(dir, entry.name);
        FileError e;
        if (entry.isDir && !entry.isLink)
            e = removeTree(files, child);
        else if (entry.isDir)
            e = files.removeEmptyDirectory(child);  // the link itself, never what it points at
        else
            e = files.removeFile(child);
        if (e != FileError::None) return e;
    }
    return files.removeEmptyDirectory(dir);
}

bool removePath(App& app, const std::string& path, std::string* error) {
    if (app.settings.dryRun) return true;
    auto& files = app.pc.files;
    const auto st = files.status(path);
    FileError e = st.error;
    if (e == FileError::None) {
        if (st.type == PathType::None)
            e = FileError::NotFound;
        else if (st.type == PathType::File)
            e = files.removeFile(path);
        else if (st.link)
            e = files.removeEmptyDirectory(path);  // the link itself, never what it points at
        else if (files.removeEmptyDirectory(path) != FileError::None)
            e = removeTree(files, path);  // not empty: the whole tree
    }
    if (e == FileError::None) return true;
    if (error) *error = platform::fileErrorText(e);
    return false;
}

}  // namespace rgw
