#include "platform/platform.hpp"

namespace rgw::platform {

const char* fileErrorText(FileError e) {
    switch (e) {
        case FileError::None: return "ok";
        case FileError::NotFound: return "not found";
        case FileError::AccessDenied: return "access denied";
        case FileError::AlreadyExists: return "already exists";
        case FileError::DiskFull: return "disk full";
        case FileError::InvalidPath: return "invalid path";
        case FileError::LinkOnTheWay: return "link or junction on the way";
        case FileError::Other: break;
    }
    return "failed";
}

FileError writeFileAtomic(Files& files, const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    // On the disk before it takes the target's place: after a power loss the
    // target is the old file or the new one, never an empty one.
    if (FileError e = files.writeDurable(tmp, data); e != FileError::None) {
        files.removeFile(tmp);
        return e;
    }
    FileError e = files.move(tmp, path, true);
    if (e != FileError::None) files.removeFile(tmp);
    return e;
}

}  // namespace rgw::platform
