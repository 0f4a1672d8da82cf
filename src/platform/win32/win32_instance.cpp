// One run per user: a named mutex in the session's namespace, held by the
// running one's UI thread, and a named event its tray waits on to show the
// window when a later start asks.
#include <windows.h>
// after windows.h
#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"

namespace rgw::platform::win32 {

namespace {

// The account's SID as text ("S-1-5-21-…"), the same elevated or not.
std::optional<std::wstring> userSid() {
    const std::vector<BYTE> user = ownUser();
    if (user.empty()) return std::nullopt;
    LocalMemory text;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                                reinterpret_cast<LPWSTR*>(text.put())))
        return std::nullopt;
    return std::wstring(static_cast<const wchar_t*>(text.get()));
}

// The SID, else the user name: per user within the session, so another
// account on the same desktop ("Run as different user") runs its own.
std::wstring userTag() {
    if (auto sid = userSid()) return *sid;
    wchar_t name[257];
    DWORD n = 257;
    return GetUserNameW(name, &n) ? std::wstring(name) : std::wstring(L"user");
}

// The mutex's name, in this session's namespace.
const std::wstring& instanceName() {
    static const std::wstring name = L"Local\\Rigwarden-" + userTag();
    return name;
}

// Manual reset, so a request made before the tray waits stays until it is
// taken. Any run of this user may set it, a run without elevation one an
// elevated run made too (its default security would let only Administrators in).
Handle makeShowEvent() {
    const std::wstring name = showRequestEventName();
    if (auto sid = userSid()) {
        const std::wstring sddl = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100002;;;" + *sid + L")S:(ML;;NW;;;ME)";
        LocalMemory sd;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, sd.put(), nullptr)) {
            SECURITY_ATTRIBUTES sa{sizeof sa, sd.get(), FALSE};
            if (Handle made(CreateEventW(&sa, TRUE, FALSE, name.c_str())); made) return made;
        }
    }
    return Handle(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

class MutexClaim final : public InstanceClaim {
public:
    MutexClaim(Handle mutex, Handle show) : mutex_(std::move(mutex)), show_(std::move(show)) {}
    ~MutexClaim() override { ReleaseMutex(mutex_.get()); }  // the thread that took it lets go; then both close
    MutexClaim(const MutexClaim&) = delete;
    MutexClaim& operator=(const MutexClaim&) = delete;

private:
    Handle mutex_;
    Handle show_;  // kept open for the run: the name stays there for a later start to find
};

class Win32Instance final : public Instance {
public:
    std::unique_ptr<InstanceClaim> claim() override {
        Handle mutex(CreateMutexW(nullptr, TRUE, instanceName().c_str()));
        const DWORD created = GetLastError();
        // No handle: the name is an object we may not open, one an elevated
        // run made (its default security lets only Administrators in) or one
        // another program made and denies us, or not a mutex at all. Another
        // run, as far as this start can tell.
        if (!mutex) return nullptr;
        if (created == ERROR_ALREADY_EXISTS) {
            // The name was there: owned by a running instance, or only still open
            // in a program that looked at it, or left by a run that ended
            // without letting go (abandoned). Ours when nobody owns it.
            const DWORD w = WaitForSingleObject(mutex.get(), 0);
            if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return nullptr;
        }
        return std::make_unique<MutexClaim>(std::move(mutex), makeShowEvent());
    }

    bool askToShow() override {
        Handle show(OpenEventW(EVENT_MODIFY_STATE, FALSE, showRequestEventName().c_str()));
        if (!show) return false;
        // This start came from the user (a click, the Start menu), so it may
        // hand its right to the foreground on: the running one's window then
        // comes to the front rather than only flashing in the taskbar.
        AllowSetForegroundWindow(ASFW_ANY);
        return SetEvent(show.get()) != FALSE;
    }
};

}  // namespace

std::wstring showRequestEventName() {
    return instanceName() + L"-show";
}

std::unique_ptr<Instance> makeInstance() {
    return std::make_unique<Win32Instance>();
}

}  // namespace rgw::platform::win32
