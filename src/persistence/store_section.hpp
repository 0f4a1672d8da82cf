#pragma once
// A store section: the lines of rgw.store that one kind of record owns, and
// an older version's text file taken into the store once. Each feature
// declares its own beside its records; the program lists them all, in the
// file's order, in app/store_sections.cpp. The store file itself only reads
// and writes lines and hands each section its own.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.hpp"

namespace rgw {

struct App;

// Where one reading of rgw.store or of the older files puts what it reads.
struct StoreTarget {
    App& app;
    Settings& settings;  // the settings lines: the live settings or a copy
    // A save point reads a store that was held again: records made meanwhile
    // join those read, where the section keeps them (the tune snapshot).
    bool heldMeanwhile = false;
};

struct StoreSection {
    const char* keyword;  // a line's first word
    // Appends the section's lines, each "keyword rest\n".
    void (*write)(App& app, std::string& out);
    // Replaces the section's records with those of its lines (each the text
    // after "keyword "), in file order; called with none when the file has none.
    void (*read)(StoreTarget& to, const std::vector<std::string>& lines);
    // Runs once the persisted state is loaded, at start and after a profile import.
    void (*afterLoad)(App& app) = nullptr;
};

// A text file an older version kept, taken in when there is no rgw.store yet
// and removed once the store is written.
struct OlderFile {
    enum Folder { ExeFolder, DataFolder };
    Folder folder;
    const char* name;
    // Takes the file's text in: empty, with present false, when the file is
    // missing. Null for a file that is only removed.
    void (*takeIn)(StoreTarget& to, const std::string& text, bool present) = nullptr;
};

// Defined by the program (app/store_sections.cpp): every section in the
// order rgw.store is written, and every older file in the order they are
// read and taken in.
std::span<const StoreSection* const> storeSections();
std::span<const OlderFile* const> olderStoreFiles();

// A record's field on its line: control characters flattened, so a name
// stays on one line and in one tab-separated field.
std::string storeField(std::string_view s);
// A line's text with "\r" cut at the end (older files written on Windows).
std::string withoutCr(std::string line);
// "name=value" lines split at their first "=", the last of a name counting;
// lines without one are skipped.
std::map<std::string, std::string> nameValues(const std::vector<std::string>& lines);

}  // namespace rgw
