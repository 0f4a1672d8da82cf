// Network adapters (IP Helper) and one-shot HTTPS requests (WinHTTP).
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <iphlpapi.h>
#include <windows.h>
#include <winhttp.h>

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

// WinHTTP's answer is read until it says no more bytes are available; a failed
// read keeps what came before. An answer longer than maxBody is not read on:
// the body comes back empty and tooLarge is set, so no server can fill memory.
std::string readBody(HINTERNET request, uint64_t maxBody, bool& tooLarge) {
    std::string body;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available) || available == 0) break;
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
        Internet session(WinHttpOpen(toWideLossy(r.userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return response;
        Internet connection(WinHttpConnect(session.get(), host->c_str(), r.port, 0));
        if (!connection) return response;
        Internet request(WinHttpOpenRequest(connection.get(), method->c_str(), path->c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (!request) return response;
        const wchar_t* extra = headers->empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers->c_str();
        const DWORD extraLength = headers->empty() ? 0 : static_cast<DWORD>(-1);
        void* body = r.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.body.data());
        const DWORD bodyLength = static_cast<DWORD>(r.body.size());
        if (!WinHttpSendRequest(request.get(), extra, extraLength, body, bodyLength, bodyLength, 0) ||
            !WinHttpReceiveResponse(request.get(), nullptr))
            return response;
        DWORD status = 0, statusSize = sizeof status;
        if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
            response.status = static_cast<int>(status);
        response.answered = true;
        response.body = readBody(request.get(), r.maxBody, response.tooLarge);
        // Closed request, connection, session: the reverse order of declaration.
        return response;
    }
};

}  // namespace

std::unique_ptr<Network> makeNetwork() {
    return std::make_unique<Win32Network>();
}

}  // namespace rgw::platform::win32
