#include "protection/protect_quarantine.hpp"

#include <algorithm>
#include <chrono>

#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "platform/file_tree.hpp"
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"

namespace rgw::protection {

using platform::FileError;
using platform::PathType;

namespace {

enum class LogState { Absent, Read, Unreadable };

std::string logPath(Protection& p) {
    return p.quarantineFolder() + "\\discord-protect.json";
}

LogState readLog(Protection& p, std::vector<QuarantineItem>& items) {
    items.clear();
    FileError err = FileError::None;
    bool truncated = false;
    auto text = p.pc.files.readCapped(logPath(p), kQuarantineLogCap, &truncated, &err);
    if (!text) return err == FileError::NotFound ? LogState::Absent : LogState::Unreadable;
    // A log cut at the cap would lose its tail when written back.
    if (truncated || !parseQuarantineLog(*text, items)) return LogState::Unreadable;
    return LogState::Read;
}

FileError writeLog(Protection& p, const std::vector<QuarantineItem>& items) {
    return writeProtectedFile(p.pc.files, logPath(p), quarantineLogText(items));
}

// A log that cannot be read is evidence too: it is set aside, never replaced.
bool setLogAside(Protection& p) {
    const platform::LocalTime t = p.pc.clock.localNow();
    const std::string aside =
        logPath(p) + format(".%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    if (p.pc.files.move(logPath(p), aside, false) != FileError::None) return false;
    p.alert("Issue", "The Discord protection quarantine log could not be read. It was kept as " + fileName(aside) +
                         " and a new log started.");
    return true;
}

std::string makeId(Protection& p) {
    using namespace std::chrono;
    // Milliseconds since 1601 as Windows counts them; the counter tells apart ids of one millisecond.
    const auto ms = static_cast<unsigned long long>(p.pc.clock.unixNow()) * 1000ULL +
                    static_cast<unsigned long long>(
                        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000) +
                    11644473600000ULL;
    const unsigned counter = p.idCounter.fetch_add(1);
    return format("q%llx%04x", ms, counter & 0xFFFFu);
}

std::string storedName(const std::string& name) {
    return format("item-%016llx", static_cast<unsigned long long>(fnv1a(name)));
}

uint64_t sizeOf(platform::Files& files, const std::string& path, bool isDir) {
    if (!isDir) return files.status(path).size;
    // A list of folders still to visit, so a deep tree costs no stack.
    uint64_t total = 0;
    std::vector<std::string> todo{path};
    while (!todo.empty()) {
        const std::string dir = todo.back();
        todo.pop_back();
        files.list(dir, [&](const platform::DirEntry& e) {
            if (e.isLink) return;
            if (e.isDir)
                todo.push_back(dir + "\\" + e.name);
            else
                total += e.size;
        });
    }
    return total;
}

bool moveAside(Protection& p, const std::string& from, const std::string& to, bool isDir, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    platform::Files& files = p.pc.files;
    files.clearAttributes(from);
    const FileError moved = files.move(from, to, false);
    if (moved == FileError::None) return true;
    if (!isDir) {
        std::string text = "Move failed (error ";
        return fail(text.append(std::to_string(windowsErrorCode(moved))).append("). Is the file in use?"));
    }
    // A folder is renamed only within its drive, and not while something in it
    // is held open: it is copied instead, checked, and only then removed. A
    // link or junction is copied as a link: what it points at is never walked.
    auto failed = [&](const char* why) { return fail(std::string("Could not move the folder (") + why + ")."); };
    if (files.status(to).type != PathType::None) return failed(platform::fileErrorText(FileError::AlreadyExists));
    const bool link = files.status(from).link;
    const FileError copied = link ? files.copyLink(from, to) : copyTree(files, from, to);
    if (copied != FileError::None || (!link && sizeOf(files, to, true) != sizeOf(files, from, true))) {
        link ? files.removeEmptyDirectory(to) : removeTree(files, to);
        return failed(copied != FileError::None ? platform::fileErrorText(copied) : "size mismatch");
    }
    if (FileError e = link ? files.removeEmptyDirectory(from) : removeTree(files, from); e != FileError::None) {
        std::string text = "Copied to quarantine, but the original folder is in use: ";
        return fail(text.append(platform::fileErrorText(e)));
    }
    return true;
}

bool isDiscordPath(Protection& p, const std::string& path) {
    if (!isPlainFullPath(path)) return false;
    const std::string local = p.localAppData();
    for (const char* flavor : kFlavors)
        if (isUnder(path, local + "\\" + flavor) && !samePath(path, local + "\\" + flavor)) return true;
    return false;
}

// A record names its own item folder and a place in Discord's folders, or it
// is not acted on: the log is a file any program of the user can write.
bool recordIsSound(Protection& p, const QuarantineItem& it) {
    const std::string itemDir = p.quarantineFolder() + "\\dp-" + it.id;
    if (it.id.find_first_of("\\/:.") != std::string::npos) return false;
    if (!isPlainFullPath(it.stored) || !samePath(parentPath(it.stored), itemDir)) return false;
    const std::string name = fileName(it.stored);
    if (name.empty() || name == "." || name == "..") return false;
    return isDiscordPath(p, it.original);
}

}  // namespace

std::vector<QuarantineItem> quarantineList(Protection& p) {
    std::lock_guard lock(p.quarantineLock);
    std::vector<QuarantineItem> items;
    readLog(p, items);
    return items;
}

size_t quarantineCount(Protection& p) {
    return quarantineList(p).size();
}

bool quarantineAdd(Protection& p, const std::string& path, const std::string& reason, bool move, QuarantineItem* item,
                   std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::lock_guard lock(p.quarantineLock);
    platform::Files& files = p.pc.files;
    const platform::PathStatus st = files.status(path);
    if (st.type == PathType::None) return fail("Not found: " + path);
    if (isUnder(path, p.appFolder())) return fail("Refusing to quarantine RGW's own data.");
    const bool isDir = st.type == PathType::Directory;
    if (isDir && !move) return fail("Backup copies are for single files.");

    QuarantineItem it;
    it.kind = move ? "moved" : "backup";
    it.name = fileName(normalisePath(path));
    it.original = path;
    it.reason = reason;
    it.when = timeText(p.pc.clock, p.pc.clock.unixNow());
    it.isDir = isDir;
    it.size = sizeOf(files, path, isDir);

    files.createDirectories(p.quarantineFolder());
    std::string itemDir;
    for (int tries = 0; tries < 16; ++tries) {  // an id left by an earlier run is never reused
        it.id = makeId(p);
        itemDir = p.quarantineFolder() + "\\dp-" + it.id;
        if (files.type(itemDir) == PathType::None) break;
    }
    if (FileError e = files.createDirectories(itemDir); e != FileError::None)
        return fail("Cannot create quarantine folder: " + std::string(platform::fileErrorText(e)));
    // Named by a hash of the original name, which the log keeps: any name
    // the source folder holds fits, even one near the 255-character limit.
    it.stored = itemDir + "\\" + storedName(it.name) + (isDir ? "" : ".rgwq");

    // The record goes in first: nothing sits in the quarantine without its way back.
    std::vector<QuarantineItem> items;
    if (readLog(p, items) == LogState::Unreadable) {
        items.clear();
        if (!setLogAside(p)) {
            files.removeEmptyDirectory(itemDir);
            return fail("The quarantine log cannot be read; nothing was taken.");
        }
    }
    const std::vector<QuarantineItem> before = items;
    items.insert(items.begin(), it);
    if (writeLog(p, items) != FileError::None) {
        files.removeEmptyDirectory(itemDir);
        return fail("The quarantine log could not be written; nothing was taken.");
    }

    bool ok = true;
    std::string why;
    if (move) {
        ok = moveAside(p, path, it.stored, isDir, &why);
    } else if (FileError e = files.copyNew(path, it.stored); e != FileError::None) {
        ok = false;
        why = "Backup copy failed (error " + std::to_string(windowsErrorCode(e)) + ").";
    }
    if (!ok) {
        // Nothing was stored: the record goes again (a rewrite failure leaves a
        // record whose copy is missing, which restore reports).
        if (files.type(it.stored) == PathType::None) {
            writeLog(p, before);
            files.removeEmptyDirectory(itemDir);
        }
        return fail(why);
    }
    if (item) *item = it;
    return true;
}

bool quarantineRestore(Protection& p, const std::string& id, std::string* error, QuarantineItem* restored) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::lock_guard lock(p.quarantineLock);
    platform::Files& files = p.pc.files;
    std::vector<QuarantineItem> items;
    readLog(p, items);
    auto found = std::find_if(items.begin(), items.end(), [&](const QuarantineItem& it) { return it.id == id; });
    if (found == items.end()) return fail("Quarantine item not found.");
    const QuarantineItem it = *found;
    files.createDirectories(p.quarantineFolder());
    if (!isUnder(it.stored, p.quarantineFolder()) || !recordIsSound(p, it))
        return fail("Quarantine log entry points outside the quarantine folder.");
    if (files.type(it.stored) == PathType::None) return fail("The quarantined copy is missing.");
    files.createDirectories(parentPath(it.original));
    if (it.kind == "backup") {
        if (files.type(it.original) != PathType::None) files.clearAttributes(it.original);
        if (FileError e = files.copy(it.stored, it.original); e != FileError::None)
            return fail("Restore failed (error " + std::to_string(windowsErrorCode(e)) +
                        "). Close Discord and try again.");
        files.move(it.stored, parentPath(it.stored) + "\\restored.rgwq", true);
    } else {
        if (files.status(it.original).type != PathType::None)
            return fail("Something already exists at the original path; not overwriting it.");
        if (!moveAside(p, it.stored, it.original, it.isDir, error)) return false;
    }
    items.erase(found);
    writeLog(p, items);
    if (restored) *restored = it;
    return true;
}

}  // namespace rgw::protection
