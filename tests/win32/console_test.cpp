#include <atomic>
#include <set>
#include <thread>

#include "platform/win32/win32_adapters.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

class ConsoleTest : public Win32Test {};

constexpr uint32_t kLimit = 60000;

TEST_F(ConsoleTest, CapturesOutputAndExitCodes) {
    const struct {
        std::string command;
        std::string output;
        int code;
    } cases[] = {
        {"cmd.exe /C echo hi", "hi\r\n", 0},
        {"cmd.exe /C exit /b 7", "", 7},
        {"cmd.exe /C echo out& echo err 1>&2", "out\r\nerr \r\n", 0},  // stderr joins the same pipe
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string out = "kept:";
        EXPECT_EQ(pc.console.run(c.command, &out, kLimit), c.code);
        ASSERT_EQ(out.substr(0, 5), "kept:");  // appended, not replaced
        EXPECT_EQ(out.substr(5), c.output);
    }
}

TEST_F(ConsoleTest, NonAsciiOutputComesBackAsUtf8FromTheOemCodePageOrUtf16) {
    // cmd prints in its console's OEM code page (one byte per letter), or with
    // /U in UTF-16 (a zero byte after each ASCII letter); both are decoded. A
    // command line passed on as UTF-8 bytes would come back as "GrÃ¼ÃŸe".
    for (const char* command : {"cmd.exe /C echo Grüße", "cmd.exe /U /C echo Grüße"}) {
        std::string out;
        EXPECT_EQ(pc.console.run(command, &out, kLimit), 0);
        EXPECT_EQ(out, "Grüße\r\n") << command;
    }
}

TEST_F(ConsoleTest, RunsWithoutCapture) {
    EXPECT_EQ(pc.console.run("cmd.exe /C exit /b 5", nullptr, kLimit), 5);
    EXPECT_EQ(pc.console.run("cmd.exe /C echo discarded", nullptr, kLimit), 0);
}

TEST_F(ConsoleTest, LongOutputArrivesWhole) {
    std::string out;
    // 200 lines: many 511-byte chunks.
    EXPECT_EQ(pc.console.run("cmd.exe /C for /L %i in (1,1,200) do @echo line %i", &out, kLimit), 0);
    EXPECT_EQ(out.find("line 1\r\n"), 0u);
    EXPECT_NE(out.find("line 100\r\nline 101\r\n"), std::string::npos);
    EXPECT_NE(out.rfind("line 200\r\n"), std::string::npos);
    size_t lines = 0;
    for (char ch : out) lines += ch == '\n';
    EXPECT_EQ(lines, 200u);
}

TEST_F(ConsoleTest, CommandsThatCannotStartGiveMinusOne) {
    using namespace std::string_literals;
    std::string out;
    EXPECT_EQ(pc.console.run("rgw-no-such-program.exe", &out, kLimit), -1);
    EXPECT_EQ(pc.console.run("rgw-no-such-program.exe", nullptr, kLimit), -1);
    EXPECT_EQ(pc.console.run("", &out, kLimit), -1);
    EXPECT_EQ(pc.console.run("cmd.exe /C exit /b 9\0 & exit /b 0"s, &out, kLimit), -1);
    EXPECT_EQ(out, "");
}

std::set<uint32_t> processIds(platform::Processes& processes, const char* name) {
    std::set<uint32_t> ids;
    for (const platform::ProcessInfo& p : processes.list())
        if (_stricmp(p.name.c_str(), name) == 0) ids.insert(p.pid);
    return ids;
}

std::set<uint32_t> pingIds(platform::Processes& processes) {
    return processIds(processes, "ping.exe");
}

TEST_F(ConsoleTest, TimeLimitLeavesTheCommandRunning) {
    const std::set<uint32_t> before = pingIds(pc.processes);
    // ping itself, not through cmd.exe, so that it surely runs once run() returns.
    EXPECT_EQ(pc.console.run("ping.exe -n 30 127.0.0.1", nullptr, 200), 259);
    std::vector<uint32_t> started;
    for (uint32_t id : pingIds(pc.processes))
        if (!before.count(id)) started.push_back(id);
    ASSERT_EQ(started.size(), 1u);
    const std::string kill = "cmd.exe /C taskkill /pid " + std::to_string(started[0]) + " /f >nul 2>&1";
    EXPECT_EQ(pc.console.run(kill, nullptr, kLimit), 0);
}

// Ends the processes of that name started since `before` was taken.
void endStarted(platform::Processes& processes, const char* name, const std::set<uint32_t>& before) {
    for (uint32_t id : processIds(processes, name))
        if (!before.count(id)) processes.terminate(id);
}

TEST_F(ConsoleTest, TheLimitBoundsACapturedCommandThatHoldsItsOutputOpen) {
    const auto cmdBefore = processIds(pc.processes, "cmd.exe");
    const auto pingBefore = pingIds(pc.processes);
    // cmd.exe prints, then waits for ping, which holds the output pipe open for 30 s.
    std::string out;
    EXPECT_EQ(pc.console.run("cmd.exe /C echo hi& ping -n 30 127.0.0.1 >nul", &out, 2000), 259);
    EXPECT_EQ(out, "hi\r\n");
    endStarted(pc.processes, "ping.exe", pingBefore);
    endStarted(pc.processes, "cmd.exe", cmdBefore);
}

TEST_F(ConsoleTest, AStopRequestEndsTheWaitAndLeavesTheCommandRunning) {
    const auto before = pingIds(pc.processes);
    std::atomic<bool> stop{false};
    // Asks to stop once the command runs, as Exit does.
    std::thread exitButton([&] {
        for (int i = 0; i < 1000 && pingIds(pc.processes).size() <= before.size(); ++i) Sleep(20);
        stop = true;
    });
    std::string out;
    const int code = pc.console.run("ping.exe -n 6 127.0.0.1", &out, kLimit, &stop);
    exitButton.join();
    EXPECT_EQ(code, 259);
    auto startedPings = [&] {
        std::vector<uint32_t> started;
        for (uint32_t id : pingIds(pc.processes))
            if (!before.count(id)) started.push_back(id);
        return started;
    };
    EXPECT_EQ(startedPings().size(), 1u);  // still running on its own
    // Left to end on its own: a Wine process ended while it still starts up
    // can linger and hold the test runner's output open.
    for (int i = 0; i < 3000 && !startedPings().empty(); ++i) Sleep(20);
    EXPECT_TRUE(startedPings().empty());
}

// A program of the given name placed beside this test executable, removed afterwards.
class PlantedProgram {
public:
    explicit PlantedProgram(const wchar_t* name) {
        const std::wstring self = platform::win32::modulePath();
        path_ = self.substr(0, self.find_last_of(L'\\') + 1) + name;
        wchar_t system[MAX_PATH];
        const UINT n = GetSystemDirectoryW(system, MAX_PATH);
        // hostname.exe prints the computer's name: easy to tell from the real tool.
        ok_ = n > 0 && CopyFileW((std::wstring(system, n) + L"\\hostname.exe").c_str(), path_.c_str(), FALSE);
    }
    ~PlantedProgram() { DeleteFileW(path_.c_str()); }
    PlantedProgram(const PlantedProgram&) = delete;
    PlantedProgram& operator=(const PlantedProgram&) = delete;
    bool ok() const { return ok_; }

private:
    std::wstring path_;
    bool ok_ = false;
};

TEST_F(ConsoleTest, ACmdExeBesideTheProgramIsNotTheOneRun) {
    PlantedProgram planted(L"cmd.exe");
    ASSERT_TRUE(planted.ok());
    std::string out;
    EXPECT_EQ(pc.console.run("cmd.exe /C echo real cmd", &out, kLimit), 0);
    EXPECT_EQ(out, "real cmd\r\n");
    // Bare names of other tools come from System32 too; a name not there does not start.
    PlantedProgram tool(L"rgw-planted-tool.exe");
    ASSERT_TRUE(tool.ok());
    out.clear();
    EXPECT_EQ(pc.console.run("rgw-planted-tool.exe", &out, kLimit), -1);
    EXPECT_EQ(out, "");
}

TEST(ConsoleStartTest, ToolsComeFromSystem32AndCmdSkipsItsAutoRun) {
    const std::wstring sys = platform::win32::systemFolder();
    ASSERT_FALSE(sys.empty());
    const std::wstring cmd = sys + L"\\cmd.exe";
    const struct {
        std::wstring line, program, started;
    } cases[] = {
        {L"cmd.exe /C ping -n 1 1.1.1.1", cmd, L"cmd.exe /D /C ping -n 1 1.1.1.1"},
        {L"CMD.EXE /c echo Y | chkdsk C: /F", cmd, L"CMD.EXE /D /c echo Y | chkdsk C: /F"},
        {L"cmd /C exit", cmd, L"cmd /D /C exit"},
        {L"cmd.exe", cmd, L"cmd.exe /D"},
        {L"\"" + cmd + L"\" /C echo hi", cmd, L"\"" + cmd + L"\" /D /C echo hi"},
        {L"powershell -NoProfile -Command x", sys + L"\\WindowsPowerShell\\v1.0\\powershell.exe",
         L"powershell -NoProfile -Command x"},
        {L"ping.exe -n 30 127.0.0.1", sys + L"\\ping.exe", L"ping.exe -n 30 127.0.0.1"},
        {L"ipconfig", sys + L"\\ipconfig.exe", L"ipconfig"},
        {L"cmdkey /list", sys + L"\\cmdkey.exe", L"cmdkey /list"},  // not cmd: no /D
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::win32::toUtf8(c.line));
        const auto start = platform::win32::consoleStart(c.line);
        ASSERT_TRUE(start);
        EXPECT_EQ(_wcsicmp(start->program.c_str(), c.program.c_str()), 0) << platform::win32::toUtf8(start->program);
        EXPECT_EQ(start->commandLine, c.started);
        EXPECT_EQ(start->folder, sys);  // where cmd looks first for the tools its line names
    }
    EXPECT_FALSE(platform::win32::consoleStart(L""));
    EXPECT_FALSE(platform::win32::consoleStart(L"\"cmd.exe /C echo"));
}

// Scripts named like the tool a command runs, in this process's current
// folder (as a double-click in Downloads makes it); each writes NAME.ran.
// hostname rather than ping, which other tests count while they run.
class PlantedToolTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, before_);
        ASSERT_TRUE(n > 0 && n < MAX_PATH);
        for (const char* name : kPlanted) {
            const std::string script = std::string("@echo planted> \"%~dp0") + name + ".ran\"\r\n@echo planted\r\n";
            ASSERT_EQ(pc.files.write(path(name), script), platform::FileError::None);
        }
        ASSERT_TRUE(SetCurrentDirectoryW(wide(dir).c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryW(before_);  // a current folder cannot be removed
        TempFolderTest::TearDown();
    }
    bool anyRan() {
        for (const char* name : kPlanted)
            if (pc.files.type(path(std::string(name) + ".ran")) != platform::PathType::None) return true;
        return false;
    }

    static constexpr const char* kPlanted[] = {"hostname.bat", "hostname.cmd"};

private:
    wchar_t before_[MAX_PATH] = {};
};

TEST_F(PlantedToolTest, AToolInTheCurrentFolderIsNotRunByCmd) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    for (const char* command : {"cmd.exe /C hostname", "cmd.exe /C echo x | hostname"}) {
        SCOPED_TRACE(command);
        std::string out;
        EXPECT_EQ(pc.console.run(command, &out, kLimit), 0);
        EXPECT_EQ(_strnicmp(out.c_str(), name, size), 0) << out;  // the real tool answered
        EXPECT_EQ(out.find("planted"), std::string::npos) << out;
        EXPECT_FALSE(anyRan());
    }
}

// HKCU's AutoRun command, which any program of the user can set, runs first
// in every cmd started without /D. Wine's cmd never runs it: then the test
// skips, and ConsoleStartTest shows the /D.
TEST_F(ConsoleTest, CmdDoesNotRunTheUsersAutoRunCommand) {
    const std::string key = "Software\\Microsoft\\Command Processor";
    const auto saved = pc.registry.get(platform::Hive::CurrentUser, key, "AutoRun");
    ASSERT_TRUE(pc.registry.set(platform::Hive::CurrentUser, key, "AutoRun", platform::RegValue::str("echo AUTORUN")));
    struct Restore {
        platform::Registry& registry;
        const std::string& key;
        const std::optional<platform::RegValue>& saved;
        ~Restore() {
            if (saved)
                registry.set(platform::Hive::CurrentUser, key, "AutoRun", *saved);
            else
                registry.removeValue(platform::Hive::CurrentUser, key, "AutoRun");
        }
    } restore{pc.registry, key, saved};

    std::string plain;  // cmd started without /D
    const std::string cmd = platform::win32::toUtf8(platform::win32::systemFolder()) + "\\cmd.exe";
    pc.console.runProgram(cmd, {"/C", "echo", "hi"}, &plain, kLimit);
    if (plain.find("AUTORUN") == std::string::npos) GTEST_SKIP() << "this cmd.exe ignores AutoRun: " << plain;
    std::string out;
    EXPECT_EQ(pc.console.run("cmd.exe /C echo hi", &out, kLimit), 0);
    EXPECT_EQ(out, "hi\r\n");
}

}  // namespace
}  // namespace rgw::test
