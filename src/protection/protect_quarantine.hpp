#pragma once
// Discord protection's quarantine: dp-<id> item folders beside the clean
// quarantine's sessions, and the log discord-protect.json.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rgw::protection {

class Protection;

struct QuarantineItem {
    std::string id;
    std::string kind;  // "moved" or "backup"
    std::string name;
    std::string original;
    std::string stored;
    std::string reason;
    std::string when;
    bool isDir = false;
    uint64_t size = 0;
};

inline constexpr uint64_t kQuarantineLogCap = 16777216;

std::vector<QuarantineItem> quarantineList(Protection& p);
size_t quarantineCount(Protection& p);
// move: the original goes; otherwise a backup copy is made.
bool quarantineAdd(Protection& p, const std::string& path, const std::string& reason, bool move,
                   QuarantineItem* item = nullptr, std::string* error = nullptr);
// restored: the record of what was put back.
bool quarantineRestore(Protection& p, const std::string& id, std::string* error = nullptr,
                       QuarantineItem* restored = nullptr);

// The log's text and its reading: an empty list for an absent file, nothing
// for one that is not a log.
std::string quarantineLogText(const std::vector<QuarantineItem>& items);
bool parseQuarantineLog(std::string_view text, std::vector<QuarantineItem>& items);

}  // namespace rgw::protection
