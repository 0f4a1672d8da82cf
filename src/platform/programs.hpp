#pragma once
// Where programs start with Windows, and what their files say about themselves.
#include <optional>
#include <string>

namespace rgw::platform {

class Programs {
public:
    virtual ~Programs() = default;
    // The shell's Startup folder of the current user (allUsers false) or of
    // every user; empty when the shell cannot name it.
    virtual std::optional<std::string> startupFolder(bool allUsers) = 0;
    // CompanyName of the file's version resource (its first language and code
    // page); empty when the file has none or cannot be read.
    virtual std::string companyName(const std::string& path) = 0;
};

// A machine that names no Startup folder and reads no version resources.
Programs& unavailablePrograms();

}  // namespace rgw::platform
