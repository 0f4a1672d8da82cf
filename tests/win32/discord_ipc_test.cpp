// Named pipe client, loopback listener, randomness and SHA-256 on real Win32.
#include <winsock2.h>
// after winsock2.h
#include <thread>

#include "platform/crypto.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::win32::KernelTraits;
using platform::win32::Owned;

class DiscordIpcTest : public Win32Test {};

// The test serves the pipe itself, as the Discord client does.
TEST_F(DiscordIpcTest, PipeWritesPeeksAndReadsWholeFrames) {
    const std::wstring name = L"\\\\.\\pipe\\rgw-test-ipc-" + std::to_wstring(GetCurrentProcessId());
    Owned<KernelTraits> server(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(server);
    EXPECT_EQ(pc.pipes.openExisting("\\\\.\\pipe\\rgw-test-no-such-pipe"), nullptr);
    // ConnectNamedPipe blocks until a client opens the pipe, so it gets its own thread. If the
    // client gets in first, the call returns at once with an error; the result is ignored, so
    // either order works.
    std::thread accept([&] { ConnectNamedPipe(server.get(), nullptr); });
    auto client = pc.pipes.openExisting(platform::win32::toUtf8(name));
    // The join stands before the assertion because a failed ASSERT returns, and destroying a
    // joinable std::thread ends the program.
    accept.join();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->write("hello"));
    char buf[16];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(server.get(), buf, 5, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "hello");
    EXPECT_EQ(client->available(), 0u);  // nothing waiting: no blocking read
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(server.get(), "abcdefgh12", 10, &wrote, nullptr));
    EXPECT_EQ(client->available(), 10u);
    EXPECT_EQ(client->peek(8), std::string("abcdefgh"));
    EXPECT_EQ(client->available(), 10u);  // a peek leaves the bytes
    std::string out;
    ASSERT_TRUE(client->read(out, 10));
    EXPECT_EQ(out, "abcdefgh12");
    // Discord quits: the pipe reports broken and writes fail.
    DisconnectNamedPipe(server.get());
    server.reset();
    EXPECT_FALSE(client->available());
    EXPECT_FALSE(client->write("x"));
}

TEST_F(DiscordIpcTest, ListenerTakesOneLoopbackConnectionAndHoldsThePortAlone) {
    constexpr uint16_t port = 17893;
    auto listener = pc.loopback.listen(port);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(pc.loopback.listen(port), nullptr);  // exclusive
    EXPECT_EQ(listener->accept(50), nullptr);      // nobody came
    // Winsock counts its start-ups: this one serves the raw client socket below and is paired with
    // the WSACleanup at the end.
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    // The thread appends to this and the test reads it after join(), so it needs no lock. It stays
    // empty if the connection fails.
    std::string answer;
    std::thread browser([&] {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            send(s, "GET /callback HTTP/1.1\r\n\r\n", 26, 0);
            char buf[256];
            for (int n; (n = recv(s, buf, sizeof buf, 0)) > 0;) answer.append(buf, n);
        }
        closesocket(s);
    });
    auto conn = listener->accept(5000);
    ASSERT_NE(conn, nullptr);
    std::string head;
    // TCP keeps no message boundaries, so the 26 bytes may arrive in pieces; they are joined until
    // the blank line shows up.
    while (head.find("\r\n\r\n") == std::string::npos) {
        auto part = conn->receive(4096, 5000);
        ASSERT_TRUE(part);
        ASSERT_FALSE(part->empty());
        head += *part;
    }
    EXPECT_EQ(head, "GET /callback HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(conn->send("HTTP/1.1 200 OK\r\n\r\nok"));
    // The client's recv loop ends when the connection closes, so conn must go before the join or
    // the two sides would wait for each other.
    conn.reset();
    browser.join();
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\n\r\nok");
    WSACleanup();
}

// FIPS 180-2 examples.
TEST_F(DiscordIpcTest, Sha256AndRandomBytes) {
    // The third input is 56 bytes: with one padding byte and the 8-byte length it makes 65, so it
    // needs a second 64-byte block.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        const auto d = platform::sha256(c.input);
        ASSERT_TRUE(d);
        std::string hex;
        for (uint8_t b : *d) {
            // Two hex digits and the terminator. The leading zero is kept, so the byte 0x00 in the
            // "abc" digest gives "00".
            char two[3];
            snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        EXPECT_EQ(hex, c.digest);
    }
    // Both start as zeros, so calls that report success without filling their buffers would leave
    // them equal and fail the comparison.
    uint8_t a[32] = {}, b[32] = {};
    ASSERT_TRUE(platform::randomBytes(a, sizeof a));
    ASSERT_TRUE(platform::randomBytes(b, sizeof b));
    EXPECT_NE(std::string(a, a + 32), std::string(b, b + 32));
}

}  // namespace
}  // namespace rgw::test
