#include <winsock2.h>
// after winsock2.h
#include <thread>
#include <utility>

#include "test_support.hpp"

namespace rgw::test {
namespace {

class NetworkTest : public Win32Test {};

TEST_F(NetworkTest, AdaptersIncludeTheLoopback) {
    auto adapters = pc.network.adapters();
    ASSERT_TRUE(adapters);
    ASSERT_FALSE(adapters->empty());
    bool loopback = false;
    for (const platform::AdapterInfo& a : *adapters) {
        EXPECT_FALSE(a.name.empty());
        for (const platform::NetAddress& ip : a.unicast) {
            EXPECT_TRUE(ip.family == 4 || ip.family == 6);
            if (ip.text == "127.0.0.1") loopback = true;
        }
    }
    EXPECT_TRUE(loopback);
}

// A TCP listener on 127.0.0.1 that closes every connection at once (no TLS).
class Listener {
public:
    Listener() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        sock_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        int len = sizeof addr;
        getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(sock_, 4);
    }
    ~Listener() {
        close();
        WSACleanup();
    }
    void close() {
        if (sock_ != INVALID_SOCKET) closesocket(std::exchange(sock_, INVALID_SOCKET));
    }
    uint16_t port() const { return port_; }
    // Accepts and drops connections until the socket is closed.
    void serve() {
        const SOCKET s = sock_;
        for (SOCKET c; (c = accept(s, nullptr, nullptr)) != INVALID_SOCKET;) closesocket(c);
    }

private:
    SOCKET sock_ = INVALID_SOCKET;
    uint16_t port_ = 0;
};

TEST_F(NetworkTest, FailedRequestsAreNoAnswer) {
    using namespace std::string_literals;
    uint16_t closedPort = 0;
    {
        Listener gone;
        closedPort = gone.port();
    }
    Listener dropping;
    std::thread server([&] { dropping.serve(); });

    const struct {
        std::string what;
        platform::HttpsRequest request;
    } cases[] = {
        {"nothing listens", {"127.0.0.1", closedPort, "GET", "/", "test", "", ""}},
        {"no TLS", {"127.0.0.1", dropping.port(), "GET", "/", "test", "", ""}},
        {"empty host", {"", 443, "GET", "/", "test", "", ""}},
        {"zero byte in host", {"127.0.0.1\0.example"s, 443, "GET", "/", "test", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::HttpsResponse r = pc.network.https(c.request);
        EXPECT_FALSE(r.answered);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.body, "");
    }
    dropping.close();
    server.join();
}

}  // namespace
}  // namespace rgw::test
