// Named pipe clients and the loopback listener.
#include <winsock2.h>
// after winsock2.h
#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

using Handle = Owned<KernelTraits>;

// The pipe is opened for overlapped I/O so no call waits on the other end
// beyond its limit: whoever serves the name may stop reading.
class Win32Pipe final : public PipeConnection {
public:
    explicit Win32Pipe(HANDLE h) : h_(h) {}
    bool write(std::string_view bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
            const auto n =
                transfer([&](OVERLAPPED* ov) { return WriteFile(h_.get(), bytes.data() + done, chunk, nullptr, ov); });
            if (!n || *n == 0) return false;
            done += *n;
        }
        return true;
    }
    std::optional<uint32_t> available() override {
        DWORD avail = 0;
        if (!PeekNamedPipe(h_.get(), nullptr, 0, nullptr, &avail, nullptr)) return std::nullopt;
        return avail;
    }
    std::optional<std::string> peek(size_t max) override {
        std::string out(max, '\0');
        DWORD got = 0;
        if (!PeekNamedPipe(h_.get(), out.data(), static_cast<DWORD>(max), &got, nullptr, nullptr)) return std::nullopt;
        out.resize(got);
        return out;
    }
    // Called for bytes already waiting, so each read completes at once; the
    // limit only guards against a pipe that changes under it.
    bool read(std::string& out, size_t n) override {
        out.assign(n, '\0');
        size_t done = 0;
        while (done < n) {
            const DWORD want = static_cast<DWORD>(n - done);
            const auto got =
                transfer([&](OVERLAPPED* ov) { return ReadFile(h_.get(), out.data() + done, want, nullptr, ov); });
            if (!got || *got == 0) return false;
            done += *got;
        }
        return true;
    }

private:
    // One overlapped transfer: the bytes moved, or empty on failure or when
    // it did not complete within the write limit (then it is cancelled, and
    // waited for, before its buffer and event go away).
    template <class Start>
    std::optional<DWORD> transfer(Start start) {
        Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event) return std::nullopt;
        OVERLAPPED ov{};
        ov.hEvent = event.get();
        if (!start(&ov)) {
            if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
            if (WaitForSingleObject(event.get(), kPipeWriteLimitMs) != WAIT_OBJECT_0) {
                CancelIoEx(h_.get(), &ov);
                DWORD ignored = 0;
                GetOverlappedResult(h_.get(), &ov, &ignored, TRUE);
                return std::nullopt;
            }
        }
        DWORD n = 0;
        if (!GetOverlappedResult(h_.get(), &ov, &n, FALSE)) return std::nullopt;
        return n;
    }

    Handle h_;
};

class Win32Pipes final : public Pipes {
public:
    std::unique_ptr<PipeConnection> openExisting(const std::string& name) override {
        const auto wide = toWide(name);
        if (!wide || name.rfind("\\\\.\\pipe\\", 0) != 0) return nullptr;
        // Identification only: whoever serves the pipe cannot act as this user.
        HANDLE h = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        if (GetFileType(h) != FILE_TYPE_PIPE) {
            CloseHandle(h);
            return nullptr;
        }
        return std::make_unique<Win32Pipe>(h);
    }
};

// One Winsock session per user of sockets; balanced on destruction.
struct WsaSession {
    WsaSession() {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WsaSession() {
        if (started) WSACleanup();
    }
    WsaSession(const WsaSession&) = delete;
    WsaSession& operator=(const WsaSession&) = delete;
    bool started = false;
};

struct SocketTraits {
    using Value = SOCKET;
    static SOCKET empty() { return INVALID_SOCKET; }
    static bool valid(SOCKET s) { return s != INVALID_SOCKET; }
    static void close(SOCKET s) { closesocket(s); }
};
using Socket = Owned<SocketTraits>;

bool readable(SOCKET s, uint32_t timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    return select(0, &set, nullptr, nullptr, &tv) == 1;
}

class Win32Connection final : public LoopbackConnection {
public:
    Win32Connection(std::shared_ptr<WsaSession> wsa, SOCKET s) : wsa_(std::move(wsa)), s_(s) {}
    std::optional<std::string> receive(size_t max, uint32_t timeoutMs) override {
        if (!readable(s_.get(), timeoutMs)) return std::nullopt;
        std::string out(std::min<size_t>(max, 1 << 16), '\0');
        const int n = recv(s_.get(), out.data(), static_cast<int>(out.size()), 0);
        if (n < 0) return std::nullopt;
        out.resize(static_cast<size_t>(n));
        return out;
    }
    bool send(std::string_view bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            const int n = ::send(s_.get(), bytes.data() + done,
                                 static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 20)), 0);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        shutdown(s_.get(), SD_SEND);
        return true;
    }

private:
    std::shared_ptr<WsaSession> wsa_;  // outlives the socket
    Socket s_;
};

class Win32Listener final : public LoopbackListener {
public:
    Win32Listener(std::shared_ptr<WsaSession> wsa, SOCKET s) : wsa_(std::move(wsa)), s_(s) {}
    std::unique_ptr<LoopbackConnection> accept(uint32_t timeoutMs) override {
        if (!readable(s_.get(), timeoutMs)) return nullptr;
        const SOCKET c = ::accept(s_.get(), nullptr, nullptr);
        if (c == INVALID_SOCKET) return nullptr;
        return std::make_unique<Win32Connection>(wsa_, c);
    }

private:
    std::shared_ptr<WsaSession> wsa_;
    Socket s_;
};

class Win32Loopback final : public Loopback {
public:
    std::unique_ptr<LoopbackListener> listen(uint16_t port) override {
        auto wsa = std::make_shared<WsaSession>();
        if (!wsa->started) return nullptr;
        Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        if (!s) return nullptr;
        // No other socket may bind this port while it listens, even with SO_REUSEADDR.
        BOOL on = TRUE;
        if (setsockopt(s.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0)
            return nullptr;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s.get(), 1) != 0)
            return nullptr;
        return std::make_unique<Win32Listener>(std::move(wsa), s.release());
    }
};

}  // namespace

std::unique_ptr<Pipes> makePipes() {
    return std::make_unique<Win32Pipes>();
}

std::unique_ptr<Loopback> makeLoopback() {
    return std::make_unique<Win32Loopback>();
}

}  // namespace rgw::platform::win32
