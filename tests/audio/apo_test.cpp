/*
 * Tests how RGW hooks into Equalizer APO: the include block in config.txt, the active.txt it
 * points to, and the download and start of the installer. Plain text functions are checked with
 * tables; the rest runs on a simulated PC, and the results are read back from its files, journal
 * and balloons. Writing a style or mix hooks config.txt first, making a backup, and then writes
 * active.txt. Installing looks for an existing setup or installer, downloads if needed, asks the
 * user, runs the file elevated and then hooks. Entries in pc.machine are set before the App is
 * made, later faults through pc.sim().
 */
#include "audio/apo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "audio/mix_desk.hpp"
#include "audio_support.hpp"
#include "common/text.hpp"
#include "core/settings.hpp"
#include "platform/crypto.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

// The block ends with its own line break, so kBlock + "\n" is the block followed by one blank
// line.
const std::string kBlock = apo::kIncludeBlock;

// How the download hosts answer: one body at path, or no answer when empty.
void httpAnswer(TestPc& pc, const std::string& host, const std::string& path, const std::string& body) {
    std::filesystem::create_directories(pc.dir() / "http");
    // Stays an empty array when body is empty, which leaves the host known but without an answer
    // for any path.
    nlohmann::json a = nlohmann::json::array();
    if (!body.empty()) a.push_back({{"path", path}, {"body", body}});
    std::ofstream(pc.dir() / "http" / (host + ".json")) << a.dump();
}

// Sets up the two hosts in the order installApo tries them; an empty string makes that host fail.
void installerAnswers(TestPc& pc, const std::string& primary, const std::string& fallback) {
    httpAnswer(pc, "downloads.sourceforge.net", apo::kPrimaryPath, primary);
    httpAnswer(pc, "sourceforge.net", apo::kFallbackPath, fallback);
}

TEST(AudioApoHook, TheIncludeBlockGoesInOnce) {
    struct Case {
        std::string before, after;
    };
    // In the fifth case RGW's own include line and the blank line inside the block go, while
    // Preamp and GraphicEQ move below the end marker. The sixth shows that the include line is
    // recognised despite other case, spaces and CRLF, and that the line ending after the end
    // marker is kept.
    const Case cases[] = {
        {"Preamp: -3 dB\n", kBlock + "\nPreamp: -3 dB\n"},
        {"", kBlock + "\n"},
        // Markers in reverse order: a fresh block on top, the old text kept.
        {"# --- RGW END ---\nx\n# --- RGW BEGIN ---\n", kBlock + "\n# --- RGW END ---\nx\n# --- RGW BEGIN ---\n"},
        // A block already there is replaced in place; what someone added inside it
        // (by hand or with Equalizer APO's editor) follows it, in its order.
        {"a\n# --- RGW BEGIN ---\nInclude: old.txt\n# --- RGW END ---\nb\n", "a\n" + kBlock + "Include: old.txt\nb\n"},
        {"# --- RGW BEGIN ---\nInclude: RGW\\active.txt\nPreamp: -3 dB\n\nGraphicEQ: 25 1\n# --- RGW END ---\nb\n",
         kBlock + "Preamp: -3 dB\nGraphicEQ: 25 1\nb\n"},
        {"# --- RGW BEGIN ---\r\n  include: rgw\\ACTIVE.txt \r\nPreamp: -3 dB\r\n# --- RGW END ---\r\nb\r\n",
         "# --- RGW BEGIN ---\nInclude: RGW\\active.txt\n# --- RGW END ---\r\nPreamp: -3 dB\r\nb\r\n"},
        {"# --- RGW BEGIN ---\nInclude: RGW\\active.txt\nmine\n# --- RGW END ---", kBlock + "mine\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(apo::hookedText(c.before), c.after) << c.before;
        // Hooking is repeated on later writes, so a second pass over hooked text must change
        // nothing; otherwise blocks or blank lines would pile up in the user's file.
        EXPECT_EQ(apo::hookedText(apo::hookedText(c.before)), c.after) << c.before;
    }
}

class AudioApo : public ::testing::Test {
protected:
    // Runs before each test body, so the endpoints and the elevated flag are in place before the
    // first pc.app().
    void SetUp() override {
        audioEndpoints(pc);
        pc.machine["elevated"] = true;
    }
    TestPc pc;
};

TEST_F(AudioApo, DetectionAndNotes) {
    struct Case {
        // Each flag plants one file: config.txt, the engine DLL, a HeSuVi file and RGW's
        // active.txt.
        bool config, engine, hesuvi, active;
        const char* note;
    };
    // Detection here goes by which files exist, so their contents are mere fillers. The last case
    // has both config and engine, yet the HeSuVi folder decides the note.
    const Case cases[] = {
        {false, false, false, false, "Windows FX only. Install Equalizer APO (official) for RGW's per-game EQ."},
        {false, true, false, false, "Equalizer APO found. Apply a game style to write RGW EQ."},
        {true, false, false, true, "RGW EQ is hooked into Equalizer APO."},
        {true, true, true, false,
         "Another APO stack is already on this PC. RGW will not overwrite it \u2014 Windows FX only."},
    };
    for (const auto& c : cases) {
        // Each combination needs its own PC, or files planted for one case would still be there in
        // the next.
        TestPc p;
        if (c.config) p.file(kConfig, "x");
        if (c.engine) p.file(kApoDir + "\\EqualizerAPO.dll", "MZ");
        if (c.hesuvi) p.file(kApoDir + "\\config\\HeSuVi\\a.txt", "x");
        if (c.active) p.file(kActive, "x");
        EXPECT_EQ(apo::detectApo(p.app()).note, c.note);
    }
}

TEST_F(AudioApo, TheBackupIsMadeOnceAndTheUsersConfigStays) {
    apoInstalled(pc, "Include: my-eq.txt\nPreamp: -2 dB\n");
    App& app = pc.app();
    ASSERT_TRUE(apo::hookApoConfig(app));
    EXPECT_EQ(pc.read(kConfig), kBlock + "\nInclude: my-eq.txt\nPreamp: -2 dB\n");
    // The backup holds the text from before the block went in, so it can serve to restore the
    // user's own setup.
    EXPECT_EQ(pc.read(kBackup), "Include: my-eq.txt\nPreamp: -2 dB\n");
    // This replaces the whole file, block included. The next hook puts the block back but must not
    // refresh the backup, which would lose the first original.
    pc.file(kConfig, "edited later\n");
    ASSERT_TRUE(apo::hookApoConfig(app));
    EXPECT_EQ(pc.read(kBackup), "Include: my-eq.txt\nPreamp: -2 dB\n");
    EXPECT_EQ(pc.read(kConfig), kBlock + "\nedited later\n");
}

TEST_F(AudioApo, AFailedWriteKeepsTheFilesWholeAndSaysSo) {
    apoInstalled(pc, "Include: my-eq.txt\n");
    pc.file(kActive, "# Rigwarden original EQ \u2014 night\n");
    // New text goes to a .tmp file first, so a full disk is met there and the real file keeps its
    // old content.
    pc.machine["faults"] = {{{"op", "write"}, {"path", "*\\config\\*.tmp"}, {"error", "diskFull"}}};
    App& app = pc.app();
    EXPECT_EQ(apo::writeStyleEq(app, "steps"), apo::Write::Failed);
    EXPECT_EQ(pc.read(kConfig), "Include: my-eq.txt\n");
    EXPECT_EQ(lastNotice(pc).kind, "Issue");
    pc.sim().clearFaults();
    // With the first fault cleared the hook can succeed, and now only the write of active.txt
    // fails. The earlier night style must then survive. The fault is added to the running
    // simulation because the App already exists.
    pc.sim().addFault({"write", "*active.txt.tmp", platform::FileError::DiskFull});
    EXPECT_EQ(apo::writeStyleEq(app, "steps"), apo::Write::Failed);
    EXPECT_EQ(pc.read(kActive), "# Rigwarden original EQ \u2014 night\n");
    EXPECT_EQ(lastNotice(pc).kind, "Issue");
}

TEST_F(AudioApo, LinesAddedInsideTheBlockAreKeptAndTheUserIsTold) {
    apoInstalled(pc, "# --- RGW BEGIN ---\nInclude: RGW\\active.txt\n# --- RGW END ---\n\nmine\n");
    pc.file(kBackup, "mine\n");  // made at the first hook, before the user's edit
    pc.file(kConfig, "# --- RGW BEGIN ---\nInclude: RGW\\active.txt\nPreamp: -3 dB\n# --- RGW END ---\n\nmine\n");
    App& app = pc.app();
    ASSERT_EQ(apo::writeStyleEq(app, "steps"), apo::Write::Written);
    // The added Preamp line comes right after the block. The blank line before "mine" stood
    // outside the block and is kept, unlike blank lines inside it.
    EXPECT_EQ(pc.read(kConfig), kBlock + "Preamp: -3 dB\n\nmine\n");
    // The message about moved lines is looked for in the app's log, not among the balloons.
    const auto log = logTexts(app);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Kept 1 line you added inside RGW's block of config.txt; they now follow the block."),
              log.end());
}

TEST_F(AudioApo, NoHookIntoALinkedConfigOrWithoutItsBackup) {
    struct Case {
        const char* what;
        bool link;
        const char* op;  // a fault on that operation and path
        const char* path;
        // The kind of balloon expected: a link is a refusal and gives a Notice, a failed file
        // operation gives an Issue.
        const char* kind;
    };
    const Case cases[] = {
        {"config.txt is a link", true, "", "", "Notice"},
        {"the RGW folder cannot be made", false, "create", "*\\config\\RGW", "Issue"},
        {"the backup cannot be written", false, "write", "*config.bak", "Issue"},
    };
    for (const auto& c : cases) {
        TestPc p;
        audioEndpoints(p);
        p.machine["elevated"] = true;
        p.file(kApoDir + "\\EqualizerAPO.dll", "MZdll");
        p.file(kApoDir + "\\elsewhere.txt", "theirs\n");
        // The link is created straight on the host's file system, which needs its parent folder to
        // exist already.
        std::filesystem::create_directories(p.host(kConfig).parent_path());
        if (c.link)
            std::filesystem::create_symlink(p.host(kApoDir + "\\elsewhere.txt"), p.host(kConfig));
        else
            p.file(kConfig, "theirs\n");
        // An empty op starts with the terminating zero, so the link case runs without a fault.
        if (*c.op) p.machine["faults"] = {{{"op", c.op}, {"path", c.path}}};
        App& app = p.app();
        EXPECT_FALSE(apo::hookApoConfig(app)) << c.what;
        // A refused hook has to stop the style write too, before active.txt is created.
        EXPECT_EQ(apo::writeStyleEq(app, "steps"), apo::Write::Failed) << c.what;
        EXPECT_EQ(lastNotice(p).kind, c.kind) << c.what;
        EXPECT_EQ(p.read(kConfig), "theirs\n") << c.what;
        // Replacing the file by way of a temporary one would turn the link into a plain file, so
        // the link itself is checked as well as the text behind it.
        EXPECT_EQ(std::filesystem::is_symlink(p.host(kConfig)), c.link) << c.what;
        EXPECT_EQ(p.read(kApoDir + "\\elsewhere.txt"), "theirs\n") << c.what;
        EXPECT_FALSE(p.exists(kActive)) << c.what;
    }
}

TEST_F(AudioApo, TextFromOutsideNeverBecomesALineOfItsOwn) {
    apoInstalled(pc);
    App& app = pc.app();
    // Labels holding LF, CR, U+2028, U+0085, a zero byte, and an invalid UTF-8 byte with a
    // vertical tab. If a break got through, the rest of the label would stand on its own line,
    // where Equalizer APO could read it as a command. The zero byte is added as a char because a
    // literal would end there.
    const std::string evil[] = {
        "cod\nPreamp: 20 dB\n#",  "cod\rVSTPlugin: Library D:\\a.dll",         "cod\u2028Preamp: 20 dB",
        "cod\u0085Preamp: 20 dB", std::string("cod") + '\0' + "Preamp: 20 dB", "cod\xffPreamp\x0b: 20 dB",
    };
    for (const auto& label : evil) {
        ASSERT_EQ(apo::writeMix(app, "Preamp: -3.00 dB\n", label + ":mix"), apo::Write::Written);
        std::istringstream in(pc.read(kActive));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // Two comment lines and the one Preamp line of the mix; a fourth line would mean that the
        // label had broken out of its comment.
        ASSERT_EQ(lines.size(), 3u) << label;
        EXPECT_EQ(lines[1].substr(0, 5), "# cod") << label;
        EXPECT_EQ(lines[2], "Preamp: -3.00 dB") << label;
        // Taken as unsigned so that UTF-8 bytes from 0x80 up pass as text and do not compare as
        // negative.
        for (unsigned char ch : lines[1]) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << label;
        // The byte check above lets these two separators through, since they are encoded with
        // bytes of 0x80 and up, so they are searched for by themselves.
        EXPECT_EQ(lines[1].find("\u2028"), std::string::npos);
        EXPECT_EQ(lines[1].find("\u0085"), std::string::npos);
    }
    // The style name takes the same route as a label: its line break becomes a space. No style has
    // this name, so the file says the EQ is off.
    ASSERT_EQ(apo::writeStyleEq(app, "x\nPreamp: 20 dB"), apo::Write::Written);
    EXPECT_EQ(pc.read(kActive), "# Rigwarden original EQ \u2014 x Preamp: 20 dB\n# RGW EQ off\n");
}

TEST(AudioApoText, OneLineKeepsPrintableTextAndBlanksEveryBreak) {
    // Each control character becomes one space, so CRLF gives two. U+2028 takes three bytes but
    // also gives one space, and the cut-off sequence at the end turns into U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        {"Headset Earphone (Arctis Nova 7)", "Headset Earphone (Arctis Nova 7)"},
        {"Kopfh\u00f6rer \u2014 \u97f3", "Kopfh\u00f6rer \u2014 \u97f3"},
        {"a\r\nb\tc\x7f", "a  b c "},
        {"a\u2028b\u2029c\u0085d", "a b c d"},
        {"a\xc3", "a\ufffd"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(apo::oneLine(in), want) << in;
}

TEST_F(AudioApo, AnUnreadableConfigIsNeverWrittenOver) {
    apoInstalled(pc, "mine\n");
    // A read that fails must not be taken for an empty file: the hook would then write a config
    // holding only its block and drop the user's text.
    pc.machine["faults"] = {{{"op", "read"}, {"path", kConfig}}};
    App& app = pc.app();
    EXPECT_FALSE(apo::hookApoConfig(app));
    EXPECT_EQ(pc.read(kConfig), "mine\n");
}

TEST_F(AudioApo, AnotherStackRefusesEveryWriter) {
    apoInstalled(pc, "theirs\n");
    pc.file(kApoDir + "\\config\\HeSuVi\\hesuvi.txt", "x");
    App& app = pc.app();
    // Four ways in, and each must refuse: a preset, a mix code, the A/B switch and the installer.
    mix::applyPreset(app, "cod", "steps");
    mix::applyMix(app, "RGWEQ2|cod|steps|80");
    mix::toggleAb(app);
    apo::installApo(app);
    EXPECT_EQ(pc.read(kConfig), "theirs\n");
    EXPECT_FALSE(pc.exists(kActive));
    EXPECT_FALSE(pc.exists(kBackup));
    EXPECT_TRUE(pc.journal("runas").empty());
    // One more balloon follows the refusal, so the refusal is the second to last.
    EXPECT_EQ(balloons(pc)[balloons(pc).size() - 2],
              (Raised{"Notice", "Another APO stack is on this PC (Art Tune / HeSuVi). RGW will not install over it."}));
    // The detection result is shared state in app.audio and is read under its lock.
    std::lock_guard lock(app.audio.lock);
    EXPECT_TRUE(app.audio.apo.otherStack);
}

TEST_F(AudioApo, EqualizerAposOwnFoldersComeFromItsRegistryValues) {
    // Backslashes are doubled once for the .reg text and again for C++. InstallPath ends in a
    // backslash and ConfigPath does not.
    pc.reg("HKEY_LOCAL_MACHINE",
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\EqualizerAPO]\n\"InstallPath\"=\"D:\\\\Audio\\\\EqualizerAPO\\\\\"\n"
           "\"ConfigPath\"=\"D:\\\\Audio\\\\EqualizerAPO\\\\config\"\n");
    pc.file("D:\\Audio\\EqualizerAPO\\config\\config.txt", "mine\n");
    App& app = pc.app();
    ASSERT_EQ(apo::writeStyleEq(app, "night"), apo::Write::Written);
    // The first 33 bytes are the title with the style name: the dash counts as three bytes, the
    // other 30 characters as one each.
    EXPECT_EQ(pc.read("D:\\Audio\\EqualizerAPO\\config\\RGW\\active.txt").substr(0, 33),
              "# Rigwarden original EQ \u2014 night");
    // A value that is not a plain folder falls back to the default one.
    TestPc odd;
    // The ".." step is what makes this path unacceptable, so the default install folder is used.
    odd.reg("HKEY_LOCAL_MACHINE",
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\EqualizerAPO]\n\"InstallPath\"=\"C:\\\\x\\\\..\\\\Windows\"\n");
    EXPECT_EQ(apo::paths(odd.app()).install, kApoDir);
}

// ---- installing

class AudioApoInstall : public AudioApo {
protected:
    // Makes an accepted elevated run leave behind what a finished setup would: a config.txt and
    // the device selector. Without it the run succeeds but nothing appears on disk.
    void installs() {
        pc.machine["elevatedRun"] = {
            {"creates", {{kConfig, "Include: example.txt\n"}, {kApoDir + "\\DeviceSelector.exe", "MZ"}}}};
    }
    // Builds a file of exactly n bytes that starts with the MZ signature, so exe(500000) is 2 +
    // 499998 bytes. n must be at least 2, because the unsigned n - 2 would wrap round.
    static std::string exe(size_t n) { return "MZ" + std::string(n - 2, 'x'); }
};

TEST_F(AudioApoInstall, ADownloadIsConfirmedByNameSizeAndHashThenRunAndHooked) {
    const std::string bytes = exe(500000);
    // Only the primary host answers, so the test passes without the fallback.
    installerAnswers(pc, bytes, "");
    installs();
    App& app = pc.app();
    apo::installApo(app);
    const std::string target = kDataDir + "\\EqualizerAPO64.exe";
    const auto box = pc.journal("messageBox");
    ASSERT_EQ(box.size(), 1u);
    const std::string text = box[0]["text"];
    EXPECT_NE(text.find(target), std::string::npos);
    EXPECT_NE(text.find("500000 bytes"), std::string::npos);
    std::string sha;
    // Computed here from the same bytes that were served, so the box must show the hash of the
    // file that was really downloaded.
    const auto digest = platform::sha256(bytes);
    ASSERT_TRUE(digest);
    // Two lower-case hex digits per byte, so the 32 bytes make 64 characters.
    for (uint8_t b : *digest) sha += format("%02x", b);
    EXPECT_NE(text.find(sha), std::string::npos);
    const auto run = pc.journal("runas");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0]["target"], target);
    // The wait for the installer is limited to 900000 ms, which is 15 minutes.
    EXPECT_EQ(run[0]["waitMs"], 900000);
    // The config did not exist before the installer ran, so the block on top shows that hooking
    // came after the run.
    EXPECT_EQ(pc.read(kConfig), kBlock + "\nInclude: example.txt\n");
    EXPECT_EQ(pc.journal("open").back()["target"], kApoDir + "\\DeviceSelector.exe");
    EXPECT_EQ(
        balloons(pc)[balloons(pc).size() - 2],
        (Raised{"Done",
                "Mix engine installed. Tick the headset you play on. Reboot if there is no sound. Then Apply mix."}));
}

TEST_F(AudioApoInstall, BadDownloadsAreDeletedAndTheFallbackTried) {
    struct Case {
        std::string primary, fallback;
        bool installerKept;
    };
    // The size limit lies between the first two: 400000 bytes are refused and 400001 accepted. The
    // ZZ file keeps its full 500000 bytes, so only its signature can be the reason for refusing
    // it.
    const Case cases[] = {
        {exe(400000), exe(400001), true},           // too small, then good
        {"ZZ" + exe(500000).substr(2), "", false},  // not MZ, no fallback
        {"", exe(300000), false},                   // no answer, fallback too small
    };
    for (const auto& c : cases) {
        TestPc p;
        // Declining the box keeps an accepted download on disk without starting it, so the file's
        // presence tells whether it passed the checks.
        p.machine["dialogAnswer"] = "no";
        installerAnswers(p, c.primary, c.fallback);
        apo::installApo(p.app());
        EXPECT_EQ(p.exists(kDataDir + "\\EqualizerAPO64.exe"), c.installerKept);
        // With both hosts used up the project page is opened instead, and a balloon tells the user
        // to fetch the installer there.
        if (!c.installerKept) {
            EXPECT_EQ(p.journal("open").back()["target"], "https://sourceforge.net/projects/equalizerapo/");
            EXPECT_EQ(balloons(p)[balloons(p).size() - 2].text,
                      "Could not fetch the official installer. Use the SourceForge page, then hit this again.");
        }
        EXPECT_TRUE(p.journal("runas").empty());
    }
}

TEST_F(AudioApoInstall, TheDownloadHostsAreSettings) {
    App& app = pc.app();
    // One call with a good and a bad host: it still returns true, takes the first and leaves the
    // second at its default.
    ASSERT_TRUE(applySettingsJson(app.settings, R"({"apoDownloadHost": "mirror.example.net",
                                                    "apoProjectHost": "bad/host?x="})"));
    EXPECT_EQ(app.settings.apoDownloadHost, "mirror.example.net");
    EXPECT_EQ(app.settings.apoProjectHost, "sourceforge.net");  // not a host name: kept
    httpAnswer(pc, "mirror.example.net", apo::kPrimaryPath, exe(450000));
    apo::installApo(app);
    // The first request of all must already go to the configured host, not to the built-in one.
    EXPECT_EQ(pc.journal("https").front()["host"], "mirror.example.net");
    EXPECT_TRUE(pc.exists(kDataDir + "\\EqualizerAPO64.exe"));
}

TEST_F(AudioApoInstall, AFoundInstallerRunsOnlyWhenConfirmed) {
    // Lies in the program's own folder under a versioned name, not the name a download is saved
    // under.
    pc.file("C:\\Program Files\\Rigwarden\\EqualizerAPO-x64-1.4.2.exe", exe(450000));
    pc.machine["dialogAnswer"] = "no";
    App& app = pc.app();
    apo::installApo(app);
    EXPECT_NE(pc.journal("messageBox")[0]["text"].get<std::string>().find(
                  "C:\\Program Files\\Rigwarden\\EqualizerAPO-x64-1.4.2.exe"),
              std::string::npos);
    EXPECT_TRUE(pc.journal("runas").empty());
    // An installer already on disk makes a download needless, so no host is contacted.
    EXPECT_TRUE(pc.journal("https").empty());
    EXPECT_EQ(lastNotice(pc), (Raised{"Notice", "Installer not started."}));
}

// A shell whose Yes/No box swaps the installer while the user reads it.
class SwappingShell final : public platform::Shell {
public:
    // Keeps references to the simulator's shell and files, so both must outlive this object.
    SwappingShell(platform::Shell& real, platform::Files& files, std::string path)
        : real_(real), files_(files), path_(std::move(path)) {}
    std::string knownFolder(platform::KnownFolder f) override { return real_.knownFolder(f); }
    bool open(const std::string& t) override { return real_.open(t); }
    bool runAs(const std::string& e, const std::string& a) override { return real_.runAs(e, a); }
    platform::ElevatedRun runAsAndWait(const std::string& e, uint32_t ms) override { return real_.runAsAndWait(e, ms); }
    bool openAppWindow(const std::string& u, const std::string& p) override { return real_.openAppWindow(u, p); }
    bool askYesNo(const std::string& title, const std::string& text) override {
        // The swap happens before the answer is passed on, so a yes refers to the old file. The
        // new one has the MZ signature and 600002 bytes, enough for the signature and size checks;
        // only a comparison with what was confirmed can tell them apart.
        files_.write(path_, "MZ" + std::string(600000, 'e'));
        return real_.askYesNo(title, text);
    }
    bool setClipboardText(const std::string& t) override { return real_.setClipboardText(t); }
    bool clearClipboard() override { return real_.clearClipboard(); }

private:
    platform::Shell& real_;
    platform::Files& files_;
    std::string path_;
};

TEST_F(AudioApoInstall, AnInstallerSwappedAfterTheBoxIsNotRun) {
    const std::string path = kDataDir + "\\EqualizerAPO64.exe";
    pc.file(path, exe(500000));
    auto& sim = pc.sim();
    SwappingShell shell(sim.shell, sim.files, path);
    // The members are filled by position, so the order must match the struct. Everything comes
    // from the simulator except the shell.
    platform::Platform p{sim.files, sim.registry, sim.processes, sim.console,  shell,     sim.tray,     sim.system,
                         sim.clock, {},           sim.network,   sim.programs, sim.pipes, sim.loopback, sim.audio};
    // Built directly on this platform, since pc.app() would use the simulator's own shell.
    // Declared last, it is destroyed before the shell and the platform it works with.
    App app(p);
    apo::installApo(app);
    EXPECT_TRUE(pc.journal("runas").empty());
    EXPECT_EQ(lastNotice(pc), (Raised{"Issue", "The installer changed after you confirmed it. It was not started."}));
}

TEST_F(AudioApoInstall, DeclinedElevationAndAnInstallerThatLeavesNothing) {
    pc.file(kDataDir + "\\EqualizerAPO64.exe", exe(500000));
    pc.machine["elevationAnswer"] = "no";
    App& app = pc.app();
    apo::installApo(app);
    EXPECT_EQ(lastNotice(pc), (Raised{"Notice", "Admin prompt cancelled. Mix engine not installed."}));
    // The changed elevation answer is meant for a fresh simulation and App, so the restart comes
    // first.
    pc.restart();
    pc.machine["elevationAnswer"] = "yes";
    apo::installApo(pc.app());  // accepted, but nothing lands on disk
    // The end of the installer process is not taken as success: the engine is looked for on disk
    // again, and its absence gives this text.
    EXPECT_EQ(lastNotice(pc).text,
              "Installer closed but Equalizer APO is not on disk yet. Finish Device Selector, reboot if audio is "
              "silent, then hit Install mix engine again.");
}

TEST_F(AudioApoInstall, AlreadyInstalledHooksAndOpensTheSelector) {
    apoInstalled(pc);
    // Here the selector goes by another name than DeviceSelector.exe in the tests above, and it is
    // found and opened as well.
    pc.file(kApoDir + "\\Configurator.exe", "MZ");
    App& app = pc.app();
    apo::installApo(app);
    EXPECT_EQ(pc.journal("open").back()["target"], kApoDir + "\\Configurator.exe");
    // The backup is made while hooking, so its presence shows that the hook ran although nothing
    // had to be installed.
    EXPECT_TRUE(pc.exists(kBackup));
    EXPECT_EQ(balloons(pc).back(), (Raised{"Mix engine", "Already installed. Tick your headset."}));
}

}  // namespace
}  // namespace rgw::test
