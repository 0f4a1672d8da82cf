#pragma once
// Small owners for Win32 resources: each closes what it holds exactly once.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <oleauto.h>
#include <wtsapi32.h>

#include <string>
#include <string_view>
#include <utility>

namespace rgw::platform::win32 {

template <typename Traits>
class Owned {
public:
    using Value = typename Traits::Value;

    Owned() = default;
    explicit Owned(Value v) : v_(v) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : v_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Value get() const { return v_; }
    bool valid() const { return Traits::valid(v_); }
    explicit operator bool() const { return valid(); }
    // For APIs that return the resource through an out parameter.
    Value* put() {
        reset();
        return &v_;
    }
    Value release() { return std::exchange(v_, Traits::empty()); }
    void reset(Value v = Traits::empty()) {
        if (Traits::valid(v_)) Traits::close(v_);
        v_ = v;
    }

private:
    Value v_ = Traits::empty();
};

template <typename T, auto Close>
struct NullTraits {
    using Value = T;
    static T empty() { return nullptr; }
    static bool valid(T v) { return v != nullptr; }
    static void close(T v) { Close(v); }
};

// Kernel objects: null and INVALID_HANDLE_VALUE both mean "none".
struct KernelTraits {
    using Value = HANDLE;
    static HANDLE empty() { return nullptr; }
    static bool valid(HANDLE v) { return v != nullptr && v != INVALID_HANDLE_VALUE; }
    static void close(HANDLE v) { CloseHandle(v); }
};

struct FindTraits {
    using Value = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE v) { return v != INVALID_HANDLE_VALUE && v != nullptr; }
    static void close(HANDLE v) { FindClose(v); }
};

inline void closeKey(HKEY k) {
    RegCloseKey(k);
}
inline void freeCoTask(wchar_t* p) {
    CoTaskMemFree(p);
}
inline void freeSid(PSID p) {
    FreeSid(p);
}
inline void destroyMenu(HMENU m) {
    DestroyMenu(m);
}
inline void destroyWindow(HWND w) {
    DestroyWindow(w);
}
inline void destroyIcon(HICON i) {
    DestroyIcon(i);
}
inline void freeGlobal(HGLOBAL g) {
    GlobalFree(g);
}
inline void freeLibrary(HMODULE m) {
    FreeLibrary(m);
}
inline void freeLocal(HLOCAL p) {
    LocalFree(p);
}
inline void freeEnvironment(wchar_t* e) {
    FreeEnvironmentStringsW(e);
}
inline void freeWts(wchar_t* p) {
    WTSFreeMemory(p);
}

using Handle = Owned<KernelTraits>;
using FindHandle = Owned<FindTraits>;
using RegKey = Owned<NullTraits<HKEY, closeKey>>;
using CoTaskString = Owned<NullTraits<wchar_t*, freeCoTask>>;
using Sid = Owned<NullTraits<PSID, freeSid>>;
using Menu = Owned<NullTraits<HMENU, destroyMenu>>;
using Window = Owned<NullTraits<HWND, destroyWindow>>;
using Icon = Owned<NullTraits<HICON, destroyIcon>>;
using GlobalMemory = Owned<NullTraits<HGLOBAL, freeGlobal>>;
using Library = Owned<NullTraits<HMODULE, freeLibrary>>;
// What the system allocated for the caller with LocalAlloc (SID texts, security descriptors).
using LocalMemory = Owned<NullTraits<HLOCAL, freeLocal>>;
using EnvironmentStrings = Owned<NullTraits<wchar_t*, freeEnvironment>>;
using WtsString = Owned<NullTraits<wchar_t*, freeWts>>;  // what WTSQuerySessionInformationW returns

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : s_(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return s_; }
    BSTR* put() {
        SysFreeString(s_);
        s_ = nullptr;
        return &s_;
    }
    std::wstring_view view() const { return s_ ? std::wstring_view(s_, SysStringLen(s_)) : std::wstring_view(); }

private:
    BSTR s_ = nullptr;
};

// One reference to a COM object, released exactly once.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// Joins this thread to a COM apartment of the given model for the scope, and
// leaves it only when the join succeeded here. A thread that already has the
// other model can still use COM (usable()).
class ComScope {
public:
    explicit ComScope(DWORD model) : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

// The process and thread handles CreateProcess returns.
struct ProcessHandles {
    Handle process;
    Handle thread;
    explicit ProcessHandles(const PROCESS_INFORMATION& pi) : process(pi.hProcess), thread(pi.hThread) {}
};

// Holds the clipboard open for the scope.
class ClipboardOpen {
public:
    explicit ClipboardOpen(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~ClipboardOpen() {
        if (open_) CloseClipboard();
    }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    bool ok() const { return open_; }

private:
    bool open_;
};

// Holds a GlobalLock for the scope.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL g) : g_(g), p_(g ? GlobalLock(g) : nullptr) {}
    ~GlobalLockScope() {
        if (p_) GlobalUnlock(g_);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    void* get() const { return p_; }

private:
    HGLOBAL g_;
    void* p_;
};

}  // namespace rgw::platform::win32
