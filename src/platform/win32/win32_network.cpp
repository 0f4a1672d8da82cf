// Network adapters (IP Helper) and one-shot HTTPS requests (WinHTTP).
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <iphlpapi.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

inline void closeInternet(HINTERNET h) {
    WinHttpCloseHandle(h);
}
using Internet = Owned<NullTraits<HINTERNET, closeInternet>>;

std::optional<NetAddress> address(const SOCKET_ADDRESS& sa) {
    if (!sa.lpSockaddr) return std::nullopt;
    wchar_t text[INET6_ADDRSTRLEN] = {};
    NetAddress out;
    if (sa.lpSockaddr->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa.lpSockaddr);
        if (!InetNtopW(AF_INET, &in->sin_addr, text, INET6_ADDRSTRLEN)) return std::nullopt;
        out.family = 4;
    } else if (sa.lpSockaddr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa.lpSockaddr);
        if (!InetNtopW(AF_INET6, &in6->sin6_addr, text, INET6_ADDRSTRLEN)) return std::nullopt;
        out.family = 6;
    } else {
        return std::nullopt;
    }
    out.text = toUtf8(text);
    return out;
}

template <typename Node>
std::vector<NetAddress> addresses(const Node* first) {
    std::vector<NetAddress> out;
    for (const Node* n = first; n; n = n->Next)
        if (std::optional<NetAddress> a = address(n->Address)) out.push_back(*a);
    return out;
}

// The whole request's time limit, counted from its start (0: none).
class Deadline {
public:
    explicit Deadline(uint32_t totalMs) : totalMs_(totalMs), start_(GetTickCount64()) {}
    bool passed() const { return totalMs_ != 0 && GetTickCount64() - start_ >= totalMs_; }
    // A step's own limit, cut to what is left of the whole (0 stays no limit).
    DWORD cap(uint32_t stepMs) const {
        if (totalMs_ == 0) return stepMs;
        const ULONGLONG used = GetTickCount64() - start_;
        const ULONGLONG left = used >= totalMs_ ? 1 : totalMs_ - used;
        return static_cast<DWORD>(stepMs == 0 ? left : std::min<ULONGLONG>(stepMs, left));
    }

private:
    uint32_t totalMs_;
    ULONGLONG start_;
};

// WinHTTP takes its limits as int, where 0 means none.
int timeoutArg(uint32_t ms) {
    return ms > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

// Each wait for the answer's next bytes is bounded by the step limit and by
// what is left of the whole request; lastWait tells when the latter is nearer.
bool capReceive(HINTERNET request, const Deadline& deadline, uint32_t receiveMs, bool& lastWait) {
    DWORD ms = deadline.cap(receiveMs);
    lastWait = receiveMs == 0 || ms < receiveMs;
    return WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms) != FALSE;
}

// WinHTTP's answer is read until it says no more bytes are available; a failed
// read keeps what came before. An answer longer than maxBody is not read on:
// the body comes back empty and tooLarge is set, so no server can fill memory.
// Past the deadline reading stops and timedOut is set.
std::string readBody(HINTERNET request, uint64_t maxBody, const Deadline& deadline, uint32_t receiveMs, bool& tooLarge,
                     bool& timedOut) {
    std::string body;
    for (;;) {
        bool lastWait = false;
        if (deadline.passed() || !capReceive(request, deadline, receiveMs, lastWait)) {
            timedOut = true;
            return {};
        }
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            // A wait the whole request's limit cut short is no end of the body.
            if (lastWait && GetLastError() == ERROR_WINHTTP_TIMEOUT) {
                timedOut = true;
                return {};
            }
            break;
        }
        if (available == 0) break;
        const size_t at = body.size();
        if (available > maxBody - at) {
            tooLarge = true;
            return {};
        }
        body.resize(at + available);
        DWORD got = 0;
        if (!WinHttpReadData(request, body.data() + at, available, &got)) {
            body.resize(at);
            break;
        }
        body.resize(at + got);
    }
    return body;
}

class Win32Network final : public Network {
public:
    std::optional<std::vector<AdapterInfo>> adapters() override {
        ULONG size = 16 * 1024;
        std::vector<uint8_t> buf;
        ULONG result = ERROR_BUFFER_OVERFLOW;
        for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
            buf.resize(size);
            result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_GATEWAYS, nullptr,
                                          reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
        }
        if (result == ERROR_NO_DATA) return std::vector<AdapterInfo>{};
        if (result != NO_ERROR) return std::nullopt;
        std::vector<AdapterInfo> out;
        for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
            AdapterInfo info;
            info.name = a->FriendlyName ? toUtf8(a->FriendlyName) : std::string();
            info.description = a->Description ? toUtf8(a->Description) : std::string();
            info.ifType = a->IfType;
            info.operStatus = static_cast<int>(a->OperStatus);
            info.ifIndex = a->IfIndex != 0 ? a->IfIndex : a->Ipv6IfIndex;
            info.unicast = addresses(a->FirstUnicastAddress);
            info.dnsServers = addresses(a->FirstDnsServerAddress);
            info.gateways = addresses(a->FirstGatewayAddress);
            out.push_back(std::move(info));
        }
        return out;
    }

    HttpsResponse https(const HttpsRequest& r) override {
        HttpsResponse response;
        std::optional<std::wstring> host = toWide(r.host), method = toWide(r.method), path = toWide(r.path),
                                    headers = toWide(r.headers);
        if (!host || host->empty() || !method || !path || !headers || r.body.size() > UINT_MAX) return response;
        const HttpsLimits& limits = r.limits;
        const Deadline deadline(limits.totalMs);
        // The user's proxy (Internet Options, a PAC script, WPAD) as browsers use
        // it; the default-proxy setting would only see netsh winhttp's.
        Internet session(WinHttpOpen(toWideLossy(r.userAgent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return response;
        // Without these, name resolution waits without end and each other step up to a minute.
        if (!WinHttpSetTimeouts(session.get(), timeoutArg(limits.resolveMs), timeoutArg(limits.connectMs),
                                timeoutArg(limits.sendMs), timeoutArg(limits.receiveMs)))
            return response;
        Internet connection(WinHttpConnect(session.get(), host->c_str(), r.port, 0));
        if (!connection) return response;
        Internet request(WinHttpOpenRequest(connection.get(), method->c_str(), path->c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (!request) return response;
        const wchar_t* extra = headers->empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers->c_str();
        const DWORD extraLength = headers->empty() ? 0 : static_cast<DWORD>(-1);
        void* body = r.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.body.data());
        const DWORD bodyLength = static_cast<DWORD>(r.body.size());
        if (!WinHttpSendRequest(request.get(), extra, extraLength, body, bodyLength, bodyLength, 0)) return response;
        // The wait for the answer's headers has its own limit (90 s unless set).
        DWORD headersMs = deadline.cap(limits.receiveMs);
        bool lastWait = false;
        if (deadline.passed() || !capReceive(request.get(), deadline, limits.receiveMs, lastWait) ||
            !WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersMs, sizeof headersMs) ||
            !WinHttpReceiveResponse(request.get(), nullptr))
            return response;
        DWORD status = 0, statusSize = sizeof status;
        if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
            response.status = static_cast<int>(status);
        bool timedOut = false;
        response.body = readBody(request.get(), r.maxBody, deadline, limits.receiveMs, response.tooLarge, timedOut);
        if (timedOut) return HttpsResponse{};
        response.answered = true;
        // Closed request, connection, session: the reverse order of declaration.
        return response;
    }
};

}  // namespace

std::unique_ptr<Network> makeNetwork() {
    return std::make_unique<Win32Network>();
}

}  // namespace rgw::platform::win32
