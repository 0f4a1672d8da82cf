// The adapter name goes into netsh command lines that cmd.exe runs. These
// tests read the quoted lines the way cmd.exe and then the started program's
// argument rules do, and check that a name stays one argument, unchanged, and
// that cmd.exe finds nothing in it to act on.
#include <gtest/gtest.h>

#include "services/command_runner.hpp"

namespace rgw {
namespace {

// What cmd.exe would act on in a line: an operator or caret outside quotes,
// and a percent sign or exclamation mark anywhere (expansion happens inside
// quotes too). Empty when it acts on nothing.
std::string cmdActsOn(const std::string& line) {
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == '%' || c == '!' || c == '\n' || c == '\r') return std::string(1, c);
        if (!quoted && std::string_view("&|<>^()").find(c) != std::string_view::npos) return std::string(1, c);
    }
    return quoted ? "unclosed quote" : "";
}

// The arguments a program started with this line sees (the C runtime's rules:
// 2n backslashes before a quote give n and the quote delimits, 2n+1 give n
// and a literal quote).
std::vector<std::string> programArgs(const std::string& line) {
    std::vector<std::string> args;
    std::string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                cur.append(n / 2, '\\');
                if (n % 2) {
                    cur += '"';
                    ++i;
                }
            } else {
                cur.append(n, '\\');
            }
            any = true;
        } else if (c == '"') {
            quoted = !quoted, any = true, ++i;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) args.push_back(cur);
            cur.clear(), any = false, ++i;
        } else {
            cur += c, any = true, ++i;
        }
    }
    if (any) args.push_back(cur);
    return args;
}

TEST(QuoteCmdArgument, NamesStayOneArgumentThatCmdLeavesAlone) {
    const char* names[] = {
        "Wi-Fi",
        "Ethernet 2",
        "a & calc.exe",
        "x | y",
        "<in",
        "out>",
        "^caret",
        "(paren)",
        "semi;colon,=x",
        "trail\\",
        "two\\\\",
        "mid\\dle",
        "sp ace end ",
        "",
        "\xc3\x9c"
        "n\xc3\xaf"
        "code Wi\xe2\x80\x91"
        "Fi",
        "a\\ & b\\",
    };
    for (const std::string name : names) {
        std::string quoted;
        ASSERT_TRUE(quoteCmdArgument(name, quoted)) << name;
        const std::string line = "netsh interface ip set dns name=" + quoted + " static 1.1.1.1 primary";
        EXPECT_EQ(cmdActsOn(line), "") << line;
        const auto args = programArgs(line);
        ASSERT_EQ(args.size(), 9u) << line;
        EXPECT_EQ(args[5], "name=" + name) << line;
        EXPECT_EQ(args[6], "static") << line;
    }
}

TEST(QuoteCmdArgument, RefusesWhatCmdWouldActOnInsideQuotes) {
    const char* names[] = {"Wi\"Fi", "\" & calc & \"", "100%", "%PATH%", "bang!",
                           "!x!",    "a\nb",           "a\rb", "tab\t",  "del\x7f"};
    for (const std::string name : names) {
        std::string quoted = "untouched";
        EXPECT_FALSE(quoteCmdArgument(name, quoted)) << name;
        EXPECT_EQ(quoted, "untouched");
    }
}

TEST(FullCommandLine, CmdPrefixUnlessCmdOrPowershellInAnyCase) {
    EXPECT_EQ(CommandRunner::fullCommandLine("ipconfig /flushdns >nul 2>&1"),
              "cmd.exe /C ipconfig /flushdns >nul 2>&1");
    EXPECT_EQ(CommandRunner::fullCommandLine("CMD.EXE /C dir"), "CMD.EXE /C dir");
    EXPECT_EQ(CommandRunner::fullCommandLine("PowerShell -NoProfile"), "PowerShell -NoProfile");
    EXPECT_EQ(CommandRunner::fullCommandLine("netsh winsock reset"), "cmd.exe /C netsh winsock reset");
}

}  // namespace
}  // namespace rgw
