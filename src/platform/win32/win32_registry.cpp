// The registry through the wide Reg* calls; every key is closed by its owner.
#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

// Reads, writes, lists and deletes registry data, converting between UTF-8 text and the registry's
// UTF-16 and raw bytes. Reads go through openKey and then a decoder picked by the stored type;
// writes go through encode, which builds the type and bytes before a key is touched. The two sides
// must agree on zeros and byte order, or a value would not read back as it was written. The
// registry object keeps no key open between calls. Failures come back as nullopt, false or a
// shorter list, without the Windows error code.
HKEY root(Hive hive) {
    return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Callers ask for the narrowest access they need and must test the result: text that can't be
// widened and a failed open both give an invalid key.
RegKey openKey(Hive hive, const std::string& key, REGSAM access) {
    RegKey k;
    std::optional<std::wstring> wkey = toWide(key);
    if (!wkey) return k;
    if (RegOpenKeyExW(root(hive), wkey->c_str(), 0, access, k.put()) != ERROR_SUCCESS) k.release();
    return k;
}

std::wstring fromBuffer(const std::vector<uint8_t>& buf) {
    // The division drops an odd trailing byte: 5 bytes give 2 characters. The data is copied
    // rather than cast, since a byte buffer promises no wchar_t alignment.
    std::wstring w(buf.size() / sizeof(wchar_t), L'\0');
    if (!w.empty()) memcpy(w.data(), buf.data(), w.size() * sizeof(wchar_t));
    return w;
}

// REG_SZ data may or may not carry its terminating zeros.
std::string stringValue(const std::vector<uint8_t>& buf) {
    std::wstring w = fromBuffer(buf);
    // A wstring ends in a zero of its own, so wcslen stops even when the stored data has none.
    // Anything after the first zero is dropped.
    w.resize(std::wcslen(w.c_str()));
    return toUtf8(w);
}

// The characters a 0 b 0 0 give the lines a and b. When the closing zeros are missing, the last
// line runs to the end of the data.
std::vector<std::string> multiStringValue(const std::vector<uint8_t>& buf) {
    std::wstring w = fromBuffer(buf);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < w.size()) {
        size_t end = w.find(L'\0', pos);
        if (end == std::wstring::npos) end = w.size();
        if (end == pos) break;  // the empty string ends the list
        lines.push_back(toUtf8(std::wstring_view(w).substr(pos, end - pos)));
        pos = end + 1;
    }
    return lines;
}

// Lowest byte first: 34 12 gives 0x1234. Data shorter than asked for leaves the high bytes zero
// instead of reading past the buffer.
uint64_t littleEndian(const std::vector<uint8_t>& buf, size_t bytes) {
    uint64_t n = 0;
    for (size_t i = 0; i < bytes && i < buf.size(); ++i) n |= static_cast<uint64_t>(buf[i]) << (8 * i);
    return n;
}

// The value's data in the registry's form, empty when the text is not UTF-8.
std::optional<std::pair<DWORD, std::vector<uint8_t>>> encode(const RegValue& v) {
    auto wideBytes = [](const std::wstring& w) {
        const auto* p = reinterpret_cast<const uint8_t*>(w.c_str());
        return std::vector<uint8_t>(p, p + (w.size() + 1) * sizeof(wchar_t));  // with the terminating zero
    };
    switch (v.type) {
        case RegType::String:
        case RegType::ExpandString: {
            std::optional<std::wstring> w = toWide(v.text);
            if (!w) return std::nullopt;
            return std::pair{v.type == RegType::String ? DWORD{REG_SZ} : DWORD{REG_EXPAND_SZ}, wideBytes(*w)};
        }
        case RegType::MultiString: {
            std::wstring all;
            for (const std::string& line : v.lines) {
                std::optional<std::wstring> w = toWide(line);
                if (!w || w->empty()) return std::nullopt;  // an empty line would end the list early
                all += *w;
                all += L'\0';
            }
            // Each line already carries its zero, and wideBytes adds the one that ends the list: a
            // and b become five characters, 10 bytes. No lines at all become a single zero, which
            // multiStringValue reads back as an empty list.
            return std::pair{DWORD{REG_MULTI_SZ}, wideBytes(all)};
        }
        case RegType::Dword:
        case RegType::Qword: {
            const size_t size = v.type == RegType::Dword ? 4 : 8;
            std::vector<uint8_t> bytes(size);
            // The counterpart of littleEndian. A Dword takes only the low 32 bits of the number.
            for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(v.number >> (8 * i));
            return std::pair{v.type == RegType::Dword ? DWORD{REG_DWORD} : DWORD{REG_QWORD}, bytes};
        }
        case RegType::Binary: return std::pair{DWORD{REG_BINARY}, v.bytes};
    }
    return std::nullopt;
}

// Each call opens its key afresh, and the RegKey owner closes it on every return path.
class Win32Registry final : public Registry {
public:
    // False also when the key exists but can't be opened for reading.
    bool keyExists(Hive hive, const std::string& key) override { return openKey(hive, key, KEY_READ).valid(); }

    std::optional<RegValue> get(Hive hive, const std::string& key, const std::string& name) override {
        RegKey k = openKey(hive, key, KEY_QUERY_VALUE);
        std::optional<std::wstring> wname = toWide(name);
        if (!k || !wname) return std::nullopt;
        DWORD type = 0;
        std::vector<uint8_t> buf(256);
        // Most values fit the first 256 bytes. A larger one is asked for again with the size just
        // reported, and the loop covers a value that grows between two calls.
        for (;;) {
            DWORD size = static_cast<DWORD>(buf.size());
            LSTATUS st = RegQueryValueExW(k.get(), wname->c_str(), nullptr, &type, buf.data(), &size);
            if (st == ERROR_MORE_DATA) {
                buf.resize(size + sizeof(wchar_t));
                continue;
            }
            if (st != ERROR_SUCCESS) return std::nullopt;
            // The decoders take the length from the buffer, so it must shrink to the bytes really
            // read; otherwise leftover zeros would end up in binary values.
            buf.resize(size);
            break;
        }
        RegValue v;
        switch (type) {
            case REG_SZ:
            case REG_EXPAND_SZ:
                v.type = type == REG_SZ ? RegType::String : RegType::ExpandString;
                v.text = stringValue(buf);
                break;
            case REG_MULTI_SZ:
                v.type = RegType::MultiString;
                v.lines = multiStringValue(buf);
                break;
            case REG_DWORD:
                v.type = RegType::Dword;
                v.number = littleEndian(buf, 4);
                break;
            case REG_QWORD:
                v.type = RegType::Qword;
                v.number = littleEndian(buf, 8);
                break;
            default:
                // Types without a case of their own come back as raw bytes, and their original
                // type number is not kept.
                v.type = RegType::Binary;
                v.bytes = std::move(buf);
                break;
        }
        return v;
    }

    bool set(Hive hive, const std::string& key, const std::string& name, const RegValue& value) override {
        std::optional<std::wstring> wkey = toWide(key);
        std::optional<std::wstring> wname = toWide(name);
        auto data = encode(value);
        // Checked before the key is created, so a value that can't be encoded leaves no empty key
        // behind. The size limit keeps the cast to DWORD below from cutting the length.
        if (!wkey || !wname || !data || data->second.size() > UINT_MAX) return false;
        RegKey k;
        // Creates the key, with any missing parents, or opens the one already there.
        if (RegCreateKeyExW(root(hive), wkey->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                            k.put(), nullptr) != ERROR_SUCCESS) {
            k.release();
            return false;
        }
        return RegSetValueExW(k.get(), wname->c_str(), 0, data->first, data->second.data(),
                              static_cast<DWORD>(data->second.size())) == ERROR_SUCCESS;
    }

    bool removeValue(Hive hive, const std::string& key, const std::string& name) override {
        RegKey k = openKey(hive, key, KEY_SET_VALUE);
        std::optional<std::wstring> wname = toWide(name);
        return k && wname && RegDeleteValueW(k.get(), wname->c_str()) == ERROR_SUCCESS;
    }

    bool removeKey(Hive hive, const std::string& key) override {
        std::optional<std::wstring> wkey = toWide(key);
        // An empty name would empty the whole hive.
        if (!wkey || wkey->empty()) return false;
        // Deletes the key itself with all its values and subkeys. A key that does not exist gives
        // false.
        return RegDeleteTreeW(root(hive), wkey->c_str()) == ERROR_SUCCESS;
    }

    std::vector<std::string> valueNames(Hive hive, const std::string& key) override {
        std::vector<std::string> names;
        RegKey k = openKey(hive, key, KEY_QUERY_VALUE);
        if (!k) return names;
        std::vector<wchar_t> name(16384);  // the longest value name plus its zero
        for (DWORD i = 0;; ++i) {
            // Set again on each round: the call takes the buffer's size in len and overwrites it
            // with the name's length, without the zero.
            DWORD len = static_cast<DWORD>(name.size());
            LSTATUS st = RegEnumValueW(k.get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
            // The normal end is ERROR_NO_MORE_ITEMS, but any other error stops here too, and the
            // names found so far are returned.
            if (st != ERROR_SUCCESS) break;
            names.push_back(toUtf8(std::wstring_view(name.data(), len)));
        }
        return names;
    }

    std::vector<std::string> subkeys(Hive hive, const std::string& key) override {
        std::vector<std::string> names;
        RegKey k = openKey(hive, key, KEY_ENUMERATE_SUB_KEYS);
        if (!k) return names;
        wchar_t name[256];  // the longest key name plus its zero
        for (DWORD i = 0;; ++i) {
            // As in valueNames, len must be restored each round, or a short name would leave too
            // little room for the next one.
            DWORD len = 256;
            LSTATUS st = RegEnumKeyExW(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (st != ERROR_SUCCESS) break;
            names.push_back(toUtf8(std::wstring_view(name, len)));
        }
        return names;
    }
};

}  // namespace

std::unique_ptr<Registry> makeRegistry() {
    return std::make_unique<Win32Registry>();
}

}  // namespace rgw::platform::win32
