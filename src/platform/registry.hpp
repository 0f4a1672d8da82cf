#pragma once
// The registry: the current user's and the machine's hives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgw::platform {

enum class Hive { CurrentUser, LocalMachine };

enum class RegType { String, ExpandString, MultiString, Dword, Qword, Binary };

struct RegValue {
    RegType type = RegType::String;
    std::string text;                // String, ExpandString
    std::vector<std::string> lines;  // MultiString
    uint64_t number = 0;             // Dword, Qword
    std::vector<uint8_t> bytes;      // Binary

    static RegValue str(std::string s) {
        RegValue v;
        v.text = std::move(s);
        return v;
    }
    static RegValue dword(uint32_t n) {
        RegValue v;
        v.type = RegType::Dword;
        v.number = n;
        return v;
    }
    bool operator==(const RegValue&) const = default;
};

class Registry {
public:
    virtual ~Registry() = default;
    virtual bool keyExists(Hive hive, const std::string& key) = 0;
    virtual std::optional<RegValue> get(Hive hive, const std::string& key, const std::string& name) = 0;
    // Creates the key (and its parents) when missing.
    virtual bool set(Hive hive, const std::string& key, const std::string& name, const RegValue& value) = 0;
    virtual bool removeValue(Hive hive, const std::string& key, const std::string& name) = 0;
    virtual bool removeKey(Hive hive, const std::string& key) = 0;  // with its subkeys
    virtual std::vector<std::string> valueNames(Hive hive, const std::string& key) = 0;
    virtual std::vector<std::string> subkeys(Hive hive, const std::string& key) = 0;
};

}  // namespace rgw::platform
