#include <algorithm>

#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

class RegistryTest : public Win32Test {
protected:
    void SetUp() override { ASSERT_FALSE(pc.registry.keyExists(Hive::CurrentUser, key)); }
    void TearDown() override { pc.registry.removeKey(Hive::CurrentUser, key); }

    // What the registry itself holds, read with the raw API.
    std::optional<std::pair<DWORD, std::vector<uint8_t>>> raw(const std::string& name) {
        DWORD type = 0, size = 0;
        const std::wstring k = wide(key), n = wide(name);
        if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        std::vector<uint8_t> data(size);
        if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(),
                         &size) != ERROR_SUCCESS)
            return std::nullopt;
        data.resize(size);
        return std::pair{type, data};
    }

    const std::string key = "Software\\RigwardenTest\\" + std::to_string(GetCurrentProcessId());
};

RegValue make(RegType type) {
    RegValue v;
    v.type = type;
    return v;
}

TEST_F(RegistryTest, EveryValueTypeReadsBackAsWritten) {
    RegValue expand = make(RegType::ExpandString);
    expand.text = "%LOCALAPPDATA%\\Rigwarden";
    RegValue multi = make(RegType::MultiString);
    multi.lines = {"first", "zweite Zeile äöü", "третья"};
    RegValue qword = make(RegType::Qword);
    qword.number = 0x1122334455667788ULL;
    RegValue binary = make(RegType::Binary);
    binary.bytes = {0, 1, 0xfe, 0xff, 0};
    const struct {
        std::string name;
        RegValue value;
        DWORD rawType;
    } cases[] = {
        {"text", RegValue::str("Grüße — 日本語 ✓"), REG_SZ},
        {"", RegValue::str("the default value"), REG_SZ},
        {"empty", RegValue::str(""), REG_SZ},
        {"expand", expand, REG_EXPAND_SZ},
        {"multi", multi, REG_MULTI_SZ},
        {"dword", RegValue::dword(0xDEADBEEF), REG_DWORD},
        {"qword", qword, REG_QWORD},
        {"binary", binary, REG_BINARY},
        {"Ünïcode name", RegValue::dword(7), REG_DWORD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, key, c.name, c.value));
        std::optional<RegValue> back = pc.registry.get(Hive::CurrentUser, key, c.name);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.value);
        auto stored = raw(c.name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->first, c.rawType);
    }
    // Strings are stored as UTF-16 with their terminating zero.
    auto text = raw("text");
    const std::wstring expected = L"Gr\u00fc\u00dfe \u2014 \u65e5\u672c\u8a9e \u2713";
    ASSERT_EQ(text->second.size(), (expected.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text->second.data())), expected);
    auto dword = raw("dword");
    ASSERT_EQ(dword->second.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(dword->second.data()), 0xDEADBEEFu);
}

TEST_F(RegistryTest, ReadsValuesWrittenByRegExe) {
    const std::string cmd = "cmd.exe /C reg add \"HKCU\\" + key + "\" /v FromReg /t REG_DWORD /d 42 /f >nul 2>&1";
    ASSERT_EQ(pc.console.run(cmd, nullptr, 60000), 0);
    EXPECT_EQ(pc.registry.get(Hive::CurrentUser, key, "FromReg"), RegValue::dword(42));
}

TEST_F(RegistryTest, NamesSubkeysAndRemoval) {
    ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, key, "a", RegValue::str("1")));
    ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, key, "b", RegValue::dword(2)));
    ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, key + "\\Sub1\\Deeper", "x", RegValue::dword(3)));
    ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, key + "\\Sub2", "y", RegValue::dword(4)));
    EXPECT_TRUE(pc.registry.keyExists(Hive::CurrentUser, key + "\\Sub1"));

    auto names = pc.registry.valueNames(Hive::CurrentUser, key);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    auto subs = pc.registry.subkeys(Hive::CurrentUser, key);
    std::sort(subs.begin(), subs.end());
    EXPECT_EQ(subs, (std::vector<std::string>{"Sub1", "Sub2"}));

    EXPECT_TRUE(pc.registry.removeValue(Hive::CurrentUser, key, "a"));
    EXPECT_FALSE(pc.registry.get(Hive::CurrentUser, key, "a"));
    EXPECT_FALSE(pc.registry.removeValue(Hive::CurrentUser, key, "a"));
    EXPECT_TRUE(pc.registry.get(Hive::CurrentUser, key, "b"));

    EXPECT_TRUE(pc.registry.removeKey(Hive::CurrentUser, key + "\\Sub1"));
    EXPECT_FALSE(pc.registry.keyExists(Hive::CurrentUser, key + "\\Sub1"));
    EXPECT_TRUE(pc.registry.keyExists(Hive::CurrentUser, key + "\\Sub2"));
    EXPECT_TRUE(pc.registry.removeKey(Hive::CurrentUser, key));
    EXPECT_FALSE(pc.registry.keyExists(Hive::CurrentUser, key));
    EXPECT_TRUE(pc.registry.keyExists(Hive::CurrentUser, "Software"));
}

TEST_F(RegistryTest, MissingAndRefusedInput) {
    using namespace std::string_literals;
    EXPECT_FALSE(pc.registry.get(Hive::CurrentUser, key, "nothing"));
    EXPECT_TRUE(pc.registry.valueNames(Hive::CurrentUser, key).empty());
    EXPECT_TRUE(pc.registry.subkeys(Hive::CurrentUser, key).empty());
    EXPECT_FALSE(pc.registry.removeKey(Hive::CurrentUser, key));
    EXPECT_FALSE(pc.registry.removeKey(Hive::CurrentUser, ""));  // never the whole hive
    EXPECT_FALSE(pc.registry.set(Hive::CurrentUser, key, "bad", RegValue::str("\xff\xfe")));
    EXPECT_FALSE(pc.registry.set(Hive::CurrentUser, key + "\0\\Elsewhere"s, "v", RegValue::dword(1)));
    EXPECT_FALSE(pc.registry.keyExists(Hive::CurrentUser, key));
    RegValue withEmptyLine = make(RegType::MultiString);
    withEmptyLine.lines = {"a", "", "b"};
    EXPECT_FALSE(pc.registry.set(Hive::CurrentUser, key, "multi", withEmptyLine));
}

TEST_F(RegistryTest, LocalMachineIsReadable) {
    EXPECT_TRUE(pc.registry.keyExists(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
    std::optional<RegValue> name =
        pc.registry.get(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type, RegType::String);
    EXPECT_NE(name->text.find("Windows"), std::string::npos);
}

}  // namespace
}  // namespace rgw::test
