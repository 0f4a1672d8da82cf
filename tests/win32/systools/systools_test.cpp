// The system tools on the real Windows APIs under Wine.
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <wincrypt.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "core/app.hpp"
#include "services/command_runner.hpp"
#include "services/https_client.hpp"
#include "systools/startup_items.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

using nlohmann::json;
using platform::Hive;
using platform::RegType;
using platform::RegValue;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- HTTPS: WinHTTP against the loopback server, its CA installed for the test ----------

class HttpsTest : public Win32Test {
protected:
    static void SetUpTestSuite() {
        const char* dir = std::getenv("RGW_HTTPS_FIXTURE");
        if (!dir) return;
        port = static_cast<uint16_t>(std::atoi(readFile(std::string(dir) + "/port").c_str()));
        const std::string der = readFile(std::string(dir) + "/ca.der");
        store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        if (!store || der.empty()) return;
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &ca);
        // Written to the prefix's registry now, where WinHTTP's chain engine looks for it.
        CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
    static void TearDownTestSuite() {
        if (ca) CertDeleteCertificateFromStore(ca);  // frees the context too
        if (store) {
            CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
            CertCloseStore(store, 0);
        }
        ca = nullptr, store = nullptr;
    }
    void SetUp() override {
        if (port == 0) GTEST_SKIP() << "no loopback HTTPS server: run through CTest, which starts it";
        ASSERT_NE(ca, nullptr) << "the test CA could not be added to the Root store";
    }
    platform::HttpsResponse get(const std::string& path, const std::string& host = "localhost") {
        return pc.network.https({host, port, "GET", path, kHttpsUserAgent, kHttpsGetHeaders, ""});
    }

    static inline uint16_t port = 0;
    static inline HCERTSTORE store = nullptr;
    static inline PCCERT_CONTEXT ca = nullptr;
};

TEST_F(HttpsTest, WholeBodyWhateverTheStatus) {
    const struct {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/plain", 200, "hello from the loopback\n"},
        {"/missing", 404, "<html><body><h1>404 Not Found</h1></body></html>"},
    };
    for (const auto& c : cases) {
        const auto r = get(c.path);
        EXPECT_TRUE(r.answered) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
    }
}

TEST_F(HttpsTest, ChunkedAnswerComesBackWholeAndInOrder) {
    const auto r = get("/chunked");
    ASSERT_TRUE(r.answered);
    std::string want;
    for (int i = 0; i < 5; ++i)
        want += "<chunk " + std::to_string(i) + ">" + std::string(65536, static_cast<char>('A' + i));
    EXPECT_EQ(r.body.size(), want.size());
    EXPECT_TRUE(r.body == want) << "the chunks came back changed or out of order";
}

TEST_F(HttpsTest, AnAnswerLongerThanTheLimitIsNotReadOn) {
    const uint64_t whole = 5 * (9 + 65536);  // the /chunked answer
    for (const uint64_t limit : {whole, whole - 1, uint64_t{1000}}) {
        SCOPED_TRACE(limit);
        const auto r =
            pc.network.https({"localhost", port, "GET", "/chunked", kHttpsUserAgent, kHttpsGetHeaders, "", limit});
        ASSERT_TRUE(r.answered);
        EXPECT_EQ(r.tooLarge, limit < whole);
        EXPECT_EQ(r.body.size(), limit < whole ? 0 : whole);
    }
}

TEST_F(HttpsTest, GetCarriesTheUserAgentAndTheExtraHeaders) {
    const auto r = get("/echo");
    const json j = json::parse(r.body, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.body;
    EXPECT_EQ(j["method"], "GET");
    EXPECT_EQ(j["headers"]["user-agent"], kHttpsUserAgent);
    EXPECT_EQ(j["headers"]["accept"], "application/json, text/plain, */*");
    EXPECT_EQ(j["headers"]["accept-language"], "en-US,en;q=0.9");
}

TEST_F(HttpsTest, RequestCarriesMethodHeadersAndBody) {
    const auto r = pc.network.https({"localhost", port, "PUT", "/echo?x=1", kHttpsUserAgent,
                                     "Content-Type: application/json\r\nX-Rgw: yes\r\n", "{\"role\":\"member\"}"});
    const json j = json::parse(r.body, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.body;
    EXPECT_EQ(j["method"], "PUT");
    EXPECT_EQ(j["path"], "/echo?x=1");
    EXPECT_EQ(j["headers"]["x-rgw"], "yes");
    EXPECT_EQ(j["headers"]["content-type"], "application/json");
    EXPECT_EQ(j["body"], "{\"role\":\"member\"}");
}

TEST_F(HttpsTest, AServerThatNeverFinishesIsGivenUpOnAtTheTotalLimit) {
    // A byte every 100 ms keeps every one of WinHTTP's own waits short; only
    // the whole request's limit ends it (without one it runs for ten minutes).
    platform::HttpsRequest request{"localhost", port, "GET", "/trickle", kHttpsUserAgent, kHttpsGetHeaders, ""};
    request.limits.receiveMs = 1'000;
    request.limits.totalMs = 3'000;
    const auto start = std::chrono::steady_clock::now();
    const auto r = pc.network.https(request);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.body, "");
    EXPECT_LT(took, std::chrono::seconds(15));
}

TEST_F(HttpsTest, AnAddressTheCertificateDoesNotNameFails) {
    const auto r = get("/plain", "127.0.0.1");  // the certificate names localhost only
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.body, "");
}

// ---- Winsock on the loopback --------------------------------------------------------------

TEST(WinsockLoopback, BytesGoBothWays) {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    int len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    std::string heard;
    std::thread server([&] {
        SOCKET c = accept(listener, nullptr, nullptr);
        char buf[64];
        const int n = recv(c, buf, sizeof buf, 0);
        if (n > 0) heard.assign(buf, n);
        send(c, "pong", 4, 0);
        closesocket(c);
    });
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(send(client, "ping", 4, 0), 4);
    char buf[16] = {};
    const int n = recv(client, buf, sizeof buf, 0);
    server.join();
    closesocket(client);
    closesocket(listener);
    WSACleanup();
    EXPECT_EQ(heard, "ping");
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "pong");
}

// ---- cmd.exe and the quoted adapter name ------------------------------------------------------

class QuotingTest : public Win32Test {};

TEST_F(QuotingTest, CmdLeavesAQuotedNameAlone) {
    char temp[MAX_PATH + 1];
    GetTempPathA(MAX_PATH + 1, temp);
    const std::string trap = std::string(temp) + "rgw-quoting-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::vector<std::string> names = {
        "Wi-Fi & echo INJECTED", "LAN | more", "Ethernet > " + trap, "a ^ b", "(x)", "tail\\"};
    for (const auto& name : names) {
        std::string quoted;
        ASSERT_TRUE(quoteCmdArgument(name, quoted)) << name;
        std::string out;
        const int code = pc.console.run("cmd.exe /C echo name=" + quoted, &out, 30000);
        EXPECT_EQ(code, 0) << name;
        EXPECT_EQ(out, "name=" + quoted + "\r\n") << name;
        EXPECT_EQ(GetFileAttributesA(trap.c_str()), INVALID_FILE_ATTRIBUTES) << name;
    }
}

// ---- the Run-key listing with the core's startup items ------------------------------------------

class RunKeyTest : public Win32Test {
protected:
    void SetUp() override {
        const std::string tag = "RgwTest" + std::to_string(GetCurrentProcessId()) + " ";
        a = tag + "A", b = tag + "B", c = tag + "C long", d = tag + "D";
        const std::string system = pc.shell.knownFolder(platform::KnownFolder::Windows) + "\\system32\\";
        aCommand = "\"" + system + "kernel32.dll\" /min";
        RegValue expand = RegValue::str("%SystemRoot%\\system32\\cmd.exe /c exit");
        expand.type = RegType::ExpandString;
        ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, kRun, a, RegValue::str(aCommand)));
        ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, kRun, b, expand));
        ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, kRun, c, RegValue::str(std::string(1024, 'c'))));
        ASSERT_TRUE(pc.registry.set(Hive::CurrentUser, kRun, d, RegValue::str("after.exe")));
        disabledFile = app.dataFile(StartupItems::kDisabledFile);
        kept = pc.files.read(disabledFile);
    }
    void TearDown() override {
        for (const auto& n : {a, b, c, d}) pc.registry.removeValue(Hive::CurrentUser, kRun, n);
        if (kept)
            pc.files.write(disabledFile, *kept);
        else
            pc.files.removeFile(disabledFile);
    }
    const StartupItem* find(const std::vector<StartupItem>& items, const std::string& name) {
        for (const auto& i : items)
            if (i.name == name) return &i;
        return nullptr;
    }
    size_t indexOf(const std::string& name) {
        const auto items = StartupItems::items(app);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].name == name) return i;
        ADD_FAILURE() << name << " is not listed";
        return items.size();
    }

    const std::string kRun = StartupItems::kRunKey;
    App app{pc};
    std::string a, b, c, d, aCommand, disabledFile;
    std::optional<std::string> kept;
};

TEST_F(RunKeyTest, ListsValuesUntilOneTooLongWithTheirCompany) {
    StartupItems::list(app);
    const auto items = StartupItems::items(app);
    const StartupItem* ia = find(items, a);
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(ia->command, aCommand);
    EXPECT_EQ(ia->location, "HKCU Run");
    EXPECT_TRUE(ia->enabled);
    EXPECT_NE(ia->detail.find("Microsoft"), std::string::npos) << ia->detail;
    ASSERT_NE(find(items, b), nullptr);
    EXPECT_TRUE(find(items, b)->expandable);
    // Values are enumerated by name here: C's 1025 bytes end the key, so D is not listed.
    EXPECT_EQ(find(items, c), nullptr);
    EXPECT_EQ(find(items, d), nullptr);
}

TEST_F(RunKeyTest, AnEntryTurnedOffIsKeptAndComesBackAsItWas) {
    pc.registry.removeValue(Hive::CurrentUser, kRun, c);  // so the whole key is listed
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(b));
    EXPECT_FALSE(pc.registry.get(Hive::CurrentUser, kRun, b));

    App later{pc};  // a new run of the program
    StartupItems::list(later);
    const auto items = StartupItems::items(later);
    const StartupItem* ib = find(items, b);
    ASSERT_NE(ib, nullptr);
    EXPECT_FALSE(ib->enabled);
    size_t index = 0;
    while (items[index].name != b) ++index;
    StartupItems::toggle(later, index);
    const auto v = pc.registry.get(Hive::CurrentUser, kRun, b);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, RegType::ExpandString);
    EXPECT_EQ(v->text, "%SystemRoot%\\system32\\cmd.exe /c exit");
}

}  // namespace
}  // namespace rgw::test
