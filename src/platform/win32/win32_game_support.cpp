#include "platform/win32/win32_game_support.hpp"

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

inline void unmapView(const void* view) {
    UnmapViewOfFile(view);
}
using MappedView = Owned<NullTraits<const void*, unmapView>>;

uint64_t ticks(const FILETIME& f) {
    return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

}  // namespace

std::optional<uint64_t> processCpuTime(uint32_t pid) {
    Handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return std::nullopt;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(h.get(), &created, &exited, &kernel, &user)) return std::nullopt;
    return ticks(kernel) + ticks(user);
}

std::string processImagePath(uint32_t pid) {
    Handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return {};
    // Paths may pass MAX_PATH; the call says when the buffer is short.
    std::wstring buf(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (QueryFullProcessImageNameW(h.get(), 0, buf.data(), &len)) return toUtf8(std::wstring_view(buf.data(), len));
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        buf.resize(buf.size() * 4);
    }
    return {};
}

bool readFileMapping(const std::string& name, const std::function<void(std::span<const uint8_t>)>& use) {
    const auto wide = toWide(name);
    if (!wide) return false;
    Handle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, wide->c_str()));
    if (!mapping) return false;
    MappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return false;
    // The view's size is what the region query gives: reads never pass its end.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(view.get(), &info, sizeof info) == 0 || info.RegionSize == 0) return false;
    use(std::span<const uint8_t>(static_cast<const uint8_t*>(view.get()), info.RegionSize));
    return true;
}

}  // namespace rgw::platform::win32
