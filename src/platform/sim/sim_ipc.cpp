#include "platform/sim/sim_ipc.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\";

// A pipe name that can stand as a file name in the pipes/ folder.
bool plainPipeName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.size() > 80) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

uint32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

class SimPipe final : public PipeConnection {
public:
    SimPipe(SimMachine& m, std::string name, int fd) : m_(m), name_(std::move(name)), fd_(fd) {}
    ~SimPipe() override { m_.journal({{"kind", "pipe"}, {"event", "close"}, {"name", name_}}); }

    // Like an overlapped write with a time limit: an end that stops reading
    // fills the socket's buffer and the write gives up.
    bool write(std::string_view bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
            pollfd p{fd_.get(), POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(kPipeWriteLimitMs)) <= 0) {
                m_.journal({{"kind", "pipe"}, {"event", "writeTimeout"}, {"name", name_}});
                return false;
            }
        }
        written_.append(bytes);
        journalFrames();
        return true;
    }

    std::optional<uint32_t> available() override {
        if (!open()) return std::nullopt;
        int n = 0;
        if (::ioctl(fd_.get(), FIONREAD, &n) != 0) return std::nullopt;
        return static_cast<uint32_t>(n);
    }

    std::optional<std::string> peek(size_t max) override {
        if (!open()) return std::nullopt;
        std::string out(max, '\0');
        const ssize_t n = ::recv(fd_.get(), out.data(), max, MSG_PEEK | MSG_DONTWAIT);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }

    bool read(std::string& out, size_t n) override {
        out.assign(n, '\0');
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::recv(fd_.get(), out.data() + done, n - done, MSG_DONTWAIT);
            if (r <= 0) return false;
            done += static_cast<size_t>(r);
        }
        return true;
    }

private:
    // A named pipe reports a closed server end as broken; a Unix socket as
    // end of stream (a zero-byte read).
    bool open() {
        char c;
        const ssize_t n = ::recv(fd_.get(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    // Each whole frame written is journalled with its op code and payload.
    void journalFrames() {
        while (written_.size() >= 8) {
            const uint32_t len = le32(written_, 4);
            if (written_.size() - 8 < len) return;
            m_.journal({{"kind", "pipe"},
                        {"event", "frame"},
                        {"name", name_},
                        {"op", le32(written_, 0)},
                        {"payload", written_.substr(8, len)}});
            written_.erase(0, 8 + size_t{len});
        }
    }

    SimMachine& m_;
    std::string name_;
    Fd fd_;
    std::string written_;
};

class SimConnection final : public LoopbackConnection {
public:
    explicit SimConnection(int fd) : fd_(fd) {}
    std::optional<std::string> receive(size_t max, uint32_t timeoutMs) override {
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return std::nullopt;
        std::string out(max, '\0');
        const ssize_t n = ::recv(fd_.get(), out.data(), max, 0);
        if (n < 0) return std::nullopt;
        out.resize(static_cast<size_t>(n));
        return out;
    }
    bool send(std::string_view bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        ::shutdown(fd_.get(), SHUT_WR);  // the whole answer is sent, as the Windows adapter does
        return true;
    }

private:
    Fd fd_;
};

class SimListener final : public LoopbackListener {
public:
    SimListener(SimMachine& m, int fd, uint16_t port) : m_(m), fd_(fd), port_(port) {}
    ~SimListener() override { m_.journal({{"kind", "listen"}, {"event", "close"}, {"port", port_}}); }
    std::unique_ptr<LoopbackConnection> accept(uint32_t timeoutMs) override {
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return nullptr;
        const int c = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return nullptr;
        return std::make_unique<SimConnection>(c);
    }

private:
    SimMachine& m_;
    Fd fd_;
    uint16_t port_;
};

}  // namespace

std::unique_ptr<PipeConnection> SimPipes::openExisting(const std::string& name) {
    if (name.size() <= kPipePrefix.size() || !iequals(name.substr(0, kPipePrefix.size()), std::string(kPipePrefix)))
        return nullptr;
    const std::string leaf = name.substr(kPipePrefix.size());
    if (!plainPipeName(leaf)) return nullptr;
    const std::string path = (m_.dir() / "pipes" / leaf).string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return nullptr;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid() || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return nullptr;
    m_.journal({{"kind", "pipe"}, {"event", "open"}, {"name", leaf}});
    const int raw = ::dup(fd.get());
    if (raw < 0) return nullptr;
    return std::make_unique<SimPipe>(m_, leaf, raw);
}

std::unique_ptr<LoopbackListener> SimLoopback::listen(uint16_t port) {
    uint16_t bindPort = port;
    const auto map = m_.config().value("loopbackPorts", json::object());
    if (map.is_object()) {
        const auto it = map.find(std::to_string(port));
        if (it != map.end() && it->is_number_unsigned() && it->get<uint64_t>() <= 65535)
            bindPort = static_cast<uint16_t>(it->get<uint64_t>());
    }
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return nullptr;
    // Linux's rule: a port whose last callback connection sits in TIME_WAIT
    // binds again at once, a port another socket listens on still does not.
    const int on = 1;
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return nullptr;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(bindPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 1) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        m_.journal({{"kind", "listen"}, {"event", "busy"}, {"port", port}});
        return nullptr;
    }
    const uint16_t bound = ntohs(addr.sin_port);
    m_.journal({{"kind", "listen"}, {"event", "open"}, {"port", port}, {"boundPort", bound}});
    const int raw = ::dup(fd.get());
    if (raw < 0) return nullptr;
    return std::make_unique<SimListener>(m_, raw, port);
}

uint32_t SimSystem::processId() {
    const auto& c = m_.config();
    const auto it = c.find("pid");
    if (it != c.end() && it->is_number_unsigned() && it->get<uint64_t>() <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(it->get<uint64_t>());
    return 4242;
}

}  // namespace rgw::platform::sim
