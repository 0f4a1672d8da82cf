/*
 * Chooses the removal call from what status reports about the path and turns a failure into text
 * for the caller. A dry run returns before the path is even looked at.
 */
#include "services/remove_path.hpp"

#include "core/app.hpp"
#include "platform/file_tree.hpp"

namespace rgw {

using platform::FileError;
using platform::PathType;

bool removePath(App& app, const std::string& path, std::string* error) {
    if (app.settings.dryRun) return true;
    auto& files = app.pc.files;
    const auto st = files.status(path);
    FileError e = st.error;
    // When status itself fails nothing is removed, and its error is the one reported. A path that
    // does not exist counts as a failure too.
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
