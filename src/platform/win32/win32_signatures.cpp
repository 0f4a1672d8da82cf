// Authenticode signatures: the file's own, else the system catalogs. Trust
// is checked without the network (no revocation, cached URLs only).
#include <windows.h>
// after windows.h
#include <wincrypt.h>
// after wincrypt.h
#include <wintrust.h>
// after wintrust.h
#include <mscat.h>
#include <softpub.h>

#include <vector>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

struct CatAdminTraits {
    using Value = HCATADMIN;
    static HCATADMIN empty() { return nullptr; }
    static bool valid(HCATADMIN v) { return v != nullptr; }
    static void close(HCATADMIN v) { CryptCATAdminReleaseContext(v, 0); }
};
using CatAdmin = Owned<CatAdminTraits>;

// A catalog context belongs to its admin context.
class CatalogInfo {
public:
    CatalogInfo(HCATADMIN admin, HCATINFO info) : admin_(admin), info_(info) {}
    ~CatalogInfo() {
        if (info_) CryptCATAdminReleaseCatalogContext(admin_, info_, 0);
    }
    CatalogInfo(const CatalogInfo&) = delete;
    CatalogInfo& operator=(const CatalogInfo&) = delete;
    HCATINFO get() const { return info_; }

private:
    HCATADMIN admin_;
    HCATINFO info_;
};

// One WinVerifyTrust call with its state closed again whatever happened.
class TrustCheck {
public:
    explicit TrustCheck(WINTRUST_DATA& data) : data_(data) {
        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        data_.dwStateAction = WTD_STATEACTION_VERIFY;
        result_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data_);
    }
    ~TrustCheck() {
        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        data_.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data_);
    }
    TrustCheck(const TrustCheck&) = delete;
    TrustCheck& operator=(const TrustCheck&) = delete;
    bool trusted() const { return result_ == ERROR_SUCCESS; }
    // The first signer's certificate name, or empty.
    std::string signer() const {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
        if (!provider) return {};
        CRYPT_PROVIDER_SGNR* sgnr = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
        if (!sgnr) return {};
        CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(sgnr, 0);
        if (!cert || !cert->pCert) return {};
        wchar_t name[256];
        const DWORD n = CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
        return n > 1 ? toUtf8(std::wstring_view(name, n - 1)) : std::string();
    }

private:
    WINTRUST_DATA& data_;
    LONG result_ = -1;
};

// The SHA-256 catalog calls exist from Windows 8 on and are missing from
// MinGW's import library: looked up at run time. wintrust is delay-loaded, so
// it may not be loaded yet: the lookup holds its own reference to System32's.
using AcquireContext2 = BOOL(WINAPI*)(HCATADMIN*, const GUID*, const WCHAR*, const CERT_STRONG_SIGN_PARA*, DWORD);
using CalcHash2 = BOOL(WINAPI*)(HCATADMIN, HANDLE, DWORD*, BYTE*, DWORD);

struct CatalogCalls {
    Library wintrust{LoadLibraryExW(L"wintrust.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
    AcquireContext2 acquire = nullptr;
    CalcHash2 hash = nullptr;
    CatalogCalls() {
        if (!wintrust) return;
        acquire = reinterpret_cast<AcquireContext2>(
            reinterpret_cast<void*>(GetProcAddress(wintrust.get(), "CryptCATAdminAcquireContext2")));
        hash = reinterpret_cast<CalcHash2>(
            reinterpret_cast<void*>(GetProcAddress(wintrust.get(), "CryptCATAdminCalcHashFromFileHandle2")));
    }
};

const CatalogCalls& catalogCalls() {
    static const CatalogCalls calls;
    return calls;
}

// A catalog admin context for the algorithm (null: the system's default) and
// the file's hash under it.
bool catalogHash(CatAdmin& admin, const wchar_t* algorithm, HANDLE file, std::vector<BYTE>& hash) {
    const CatalogCalls& calls = catalogCalls();
    DWORD size = 0;
    if (algorithm) {
        if (!calls.acquire || !calls.hash || !calls.acquire(admin.put(), nullptr, algorithm, nullptr, 0)) return false;
        calls.hash(admin.get(), file, &size, nullptr, 0);
        if (size == 0) return false;
        hash.resize(size);
        return calls.hash(admin.get(), file, &size, hash.data(), 0) && size == hash.size();
    }
    if (!CryptCATAdminAcquireContext(admin.put(), nullptr, 0)) return false;
    CryptCATAdminCalcHashFromFileHandle(file, &size, nullptr, 0);
    if (size == 0) return false;
    hash.resize(size);
    return CryptCATAdminCalcHashFromFileHandle(file, &size, hash.data(), 0) && size == hash.size();
}

void offlineSettings(WINTRUST_DATA& data) {
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
}

std::optional<Signature> embedded(const std::wstring& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    offlineSettings(data);
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    TrustCheck check(data);
    if (!check.trusted()) return std::nullopt;
    return Signature{SignState::Signed, check.signer()};
}

std::optional<Signature> catalogued(const std::wstring& path) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    // SHA-256 catalogs first, then the system's default hash.
    for (const wchar_t* algorithm : {L"SHA256", static_cast<const wchar_t*>(nullptr)}) {
        CatAdmin admin;
        std::vector<BYTE> hash;
        if (!catalogHash(admin, algorithm, file.get(), hash)) continue;
        const DWORD size = static_cast<DWORD>(hash.size());
        CatalogInfo info(admin.get(), CryptCATAdminEnumCatalogFromHash(admin.get(), hash.data(), size, 0, nullptr));
        if (!info.get()) continue;
        CATALOG_INFO catalog{};
        catalog.cbStruct = sizeof catalog;
        if (!CryptCATCatalogInfoFromContext(info.get(), &catalog, 0)) continue;
        std::wstring tag;
        static const wchar_t hex[] = L"0123456789ABCDEF";
        for (BYTE b : hash) {
            tag += hex[b >> 4];
            tag += hex[b & 15];
        }
        WINTRUST_CATALOG_INFO member{};
        member.cbStruct = sizeof member;
        member.pcwszCatalogFilePath = catalog.wszCatalogFile;
        member.pcwszMemberFilePath = path.c_str();
        member.pcwszMemberTag = tag.c_str();
        member.hMemberFile = file.get();
        member.pbCalculatedFileHash = hash.data();
        member.cbCalculatedFileHash = size;
        member.hCatAdmin = admin.get();
        WINTRUST_DATA data{};
        offlineSettings(data);
        data.dwUnionChoice = WTD_CHOICE_CATALOG;
        data.pCatalog = &member;
        TrustCheck check(data);
        if (!check.trusted()) continue;
        std::string publisher = check.signer();
        return Signature{SignState::Signed, publisher.empty() ? std::string("Microsoft Windows") : publisher};
    }
    return std::nullopt;
}

}  // namespace

Signature fileSignature(const std::string& path) {
    const std::optional<std::wstring> wide = toWidePath(path);
    if (!wide) return {SignState::Unsigned, {}};
    if (auto s = embedded(*wide)) return *s;
    if (auto s = catalogued(*wide)) return *s;
    return {SignState::Unsigned, {}};
}

}  // namespace rgw::platform::win32
