// Cleaning benchmarks against the obvious outside tools, on the same generated
// trees in the same run:
//   measurePath over 200,000 small files      vs  du -sb
//   a clean of 20,000 files into the quarantine vs  bleachbit --clean (a custom
//                                                  cleaner deleting the tree) and rm -rf
//   the restore of those files                 vs  the clean
//   a clean of 16,000 files of one name        vs  a clean of 16,000 names
//   a scan, clean and restore of a million files (1,000 folders of the same
//   1,000 names), each in a process of its own so its peak memory is its own,
//                                              vs  du -sb and rm -rf of the same tree
// Each figure is the best of several runs on a warm cache (the million-file
// rows: one run); each clean of the 20,000 files is followed by its restore. Prints a Markdown table.
//   rgw_bench_clean [measureFiles] [cleanFiles] [repeats] [sameNameFiles] [bigFolders=1000]
// For counting a clean's system calls alone (strace -c -f on the second):
//   rgw_bench_clean tree DIR FILES   a simulated PC in DIR with FILES files in the user's temp folder
//   rgw_bench_clean clean DIR        cleans that folder into the quarantine
//   rgw_bench_clean restore DIR      puts the newest session back
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "cleaning/quarantine.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "platform/file_tree.hpp"
#include "platform/sim/sim_machine.hpp"

namespace fs = std::filesystem;
using rgw::App;

namespace {

// Files of 1 to 4,096 bytes, 250 to a folder, two folder levels, as caches look.
// Returns the bytes written.
uint64_t makeTree(const fs::path& root, int files) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> size(1, 4096);
    const std::string bytes(4096, 'x');
    uint64_t total = 0;
    for (int i = 0; i < files; ++i) {
        const fs::path dir = root / ("d" + std::to_string(i / 5000)) / ("e" + std::to_string(i / 250 % 20));
        if (i % 250 == 0) fs::create_directories(dir);
        const int n = size(rng);
        std::ofstream(dir / ("f" + std::to_string(i) + ".tmp"), std::ios::binary).write(bytes.data(), n);
        total += static_cast<uint64_t>(n);
    }
    return total;
}

// One file to a folder, 1,000 folders to a parent: every file named
// setup.log, or each its own name, in the same folders.
void makeNamedTree(const fs::path& root, int files, bool sameName) {
    for (int i = 0; i < files; ++i) {
        const fs::path dir = root / ("d" + std::to_string(i / 1000)) / ("e" + std::to_string(i));
        fs::create_directories(dir);
        const std::string name = sameName ? "setup.log" : "setup" + std::to_string(i) + ".log";
        std::ofstream(dir / name, std::ios::binary) << "log";
    }
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of n runs; prepare (untimed) runs before each.
double best(int n, const std::function<void()>& prepare, const std::function<void()>& work) {
    double b = 1e9;
    for (int i = 0; i < n; ++i) {
        prepare();
        b = std::min(b, seconds(work));
    }
    return b;
}

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A BleachBit cleaner that deletes everything below one folder.
void writeBleachBitCleaner(const fs::path& tree) {
    const char* home = std::getenv("HOME");
    const fs::path dir = fs::path(home ? home : "/root") / ".config/bleachbit/cleaners";
    fs::create_directories(dir);
    std::ofstream(dir / "rgwbench.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cleaner id=\"rgwbench\">\n  <label>Rigwarden bench</label>\n"
           "  <option id=\"tree\">\n    <label>Tree</label>\n    <description>The benchmark tree</description>\n"
           "    <action command=\"delete\" search=\"walk.all\" path=\""
        << tree.string() << "\"/>\n  </option>\n</cleaner>\n";
}

void row(const char* what, double ours, const char* peer, double theirs) {
    std::printf("| %s | %.3f s | %s | %.3f s | %.2f |\n", what, ours, peer, theirs, ours / theirs);
}

// The time and peak memory of work done in a child process.
struct Run {
    double seconds = 0;
    long peakKb = 0;
};
Run inChild(const std::function<void()>& work) {
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}
Run commandInChild(const std::string& command) {
    return inChild([&] { execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr)); });
}

// folders folders of the same names names, three bytes each.
void makeWideTree(const fs::path& root, int folders, int names) {
    for (int d = 0; d < folders; ++d) {
        const fs::path dir = root / ("d" + std::to_string(d));
        fs::create_directories(dir);
        for (int i = 0; i < names; ++i) std::ofstream(dir / ("f" + std::to_string(i) + ".tmp")) << "abc";
    }
}

void bigRow(const std::string& what, const Run& ours, const std::string& peer, const Run& theirs) {
    std::printf("| %s | %.3f s, %.1f MB peak | %s | %.3f s, %.1f MB peak | %.2f |\n", what.c_str(), ours.seconds,
                ours.peakKb / 1024.0, peer.c_str(), theirs.seconds, theirs.peakKb / 1024.0,
                ours.seconds / theirs.seconds);
}

// The user's own temp folder: a standard user may take every file there
// (in C:\Windows\Temp only the ones the user made).
const char* const kCleanFolder = "C:\\Users\\Gamer\\AppData\\Local\\Temp\\Cache";
const char* const kBigFolder = "C:\\Users\\Gamer\\AppData\\Local\\Temp\\Million";

fs::path cleanTree(const fs::path& dir) {
    return dir / "drives" / "C" / "Users" / "Gamer" / "AppData" / "Local" / "Temp" / "Cache";
}

fs::path bigTree(const fs::path& dir) {
    return cleanTree(dir).parent_path() / "Million";
}

fs::path quarantineOf(const fs::path& dir) {
    return dir / "drives" / "C" / "Users" / "Gamer" / "AppData" / "Local" / "Rigwarden" / "Quarantine";
}

// Scan, clean and restore of folders x 1,000 files in the user's temp folder (a
// restore puts files back only below a clean target), each in a child process
// on a simulated PC of its own; the same tree for du -sb and rm -rf.
bool millionRows(const fs::path& dir, int folders, std::string& note) {
    const int names = 1000;
    const fs::path tree = bigTree(dir);
    const std::string n = std::to_string(static_cast<long long>(folders) * names);
    const std::string shape = " (" + std::to_string(folders) + " folders of 1,000 names)";
    makeWideTree(tree, folders, names);
    auto onPc = [&](const std::function<void(App&)>& work) {
        return inChild([&] {
            rgw::platform::sim::SimMachine sim(dir, rgw::platform::sim::SimOptions{false});
            App app(sim.platform);
            app.settings.autoRestorePoint = false;
            work(app);
        });
    };
    const Run scan = onPc([](App& app) { rgw::measurePath(app.pc.files, kBigFolder); });
    const Run du = commandInChild("du -sb " + quoted(tree) + " >/dev/null");
    const Run clean = onPc([](App& app) {
        app.clean.openSession = rgw::CleanQuarantine::openSession(app);
        rgw::clearFolder(app, kBigFolder);
        rgw::CleanQuarantine::closeSession(app);
    });
    const bool emptied = !fs::exists(tree / "d0" / "f0.tmp");
    const Run restore = onPc([](App& app) {
        const auto sessions = rgw::CleanQuarantine::listSessions(app);
        std::string error;
        if (!sessions.empty())
            rgw::CleanQuarantine::restoreSession(app, rgw::joinPath(rgw::CleanQuarantine::root(app), sessions.front()),
                                                 error);
    });
    const bool restored = fs::exists(tree / "d0" / "f0.tmp") && fs::exists(tree / "d0" / "f999.tmp") &&
                          fs::exists(tree / ("d" + std::to_string(folders - 1)) / "f999.tmp");
    fs::remove_all(quarantineOf(dir));
    // rm -rf gets a tree made as the clean's was (a restored one lies elsewhere on the disk).
    fs::remove_all(tree);
    makeWideTree(tree, folders, names);
    const Run rm = commandInChild("rm -rf " + quoted(tree));
    bigRow("measurePath of " + n + " files" + shape, scan, "du -sb", du);
    bigRow("clean of those " + n + " files into the quarantine", clean, "rm -rf", rm);
    bigRow("restore of those " + n + " files", restore, "the clean above", clean);
    note = n + " files: clean " + (emptied ? "complete" : "INCOMPLETE") + ", restore " +
           (restored ? "complete" : "INCOMPLETE") + "\n";
    return emptied && restored;
}

// The clean of kCleanFolder, for strace to count.
int cleanOnly(const fs::path& dir) {
    rgw::platform::sim::SimMachine sim(dir, rgw::platform::sim::SimOptions{false});
    App app(sim.platform);
    app.settings.autoRestorePoint = false;
    app.clean.openSession = rgw::CleanQuarantine::openSession(app);
    std::vector<std::string> messages;
    const size_t stored = rgw::CleanQuarantine::storeTree(app, kCleanFolder, false, &messages, 0);
    rgw::CleanQuarantine::closeSession(app);
    std::printf("stored %zu files, %zu messages%s%s\n", stored, messages.size(),
                messages.empty() ? "" : ", first: ", messages.empty() ? "" : messages.front().c_str());
    return messages.empty() ? 0 : 1;
}

// The restore of the newest session, for strace to count.
int restoreOnly(const fs::path& dir) {
    rgw::platform::sim::SimMachine sim(dir, rgw::platform::sim::SimOptions{false});
    App app(sim.platform);
    const auto sessions = rgw::CleanQuarantine::listSessions(app);
    std::string error;
    const bool ok =
        !sessions.empty() && rgw::CleanQuarantine::restoreSession(
                                 app, rgw::joinPath(rgw::CleanQuarantine::root(app), sessions.front()), error);
    std::printf("restore %s%s\n", ok ? "complete" : "INCOMPLETE ", error.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "tree") {
        fs::create_directories(fs::path(argv[2]) / "drives" / "C");
        makeTree(cleanTree(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "clean") return cleanOnly(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "restore") return restoreOnly(argv[2]);
    const int measureFiles = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int cleanFiles = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    const int sameNameFiles = argc > 4 ? std::atoi(argv[4]) : 16000;
    const int bigFolders = argc > 5 ? std::atoi(argv[5]) : 1000;
    const fs::path dir = fs::temp_directory_path() / ("rgw-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "drives" / "C");
    std::printf("| work | Rigwarden | outside tool | its time | ratio |\n|---|---|---|---|---|\n");
    // First, while this process holds no threads: the rows' work runs in forked children.
    std::string bigNote;
    const bool bigOk = bigFolders <= 0 || millionRows(dir, bigFolders, bigNote);
    rgw::platform::sim::SimMachine sim(dir, rgw::platform::sim::SimOptions{false});
    App app(sim.platform);
    app.settings.autoRestorePoint = false;

    // measurePath against du -sb on the same tree.
    const fs::path big = dir / "drives" / "C" / "Big";
    const uint64_t written = makeTree(big, measureFiles);
    uint64_t measured = 0, measuredAlone = 0;
    const double ours = best(
        repeats, [] {}, [&] { measured = rgw::measurePath(app.pc.files, "C:\\Big"); });
    const double du = best(
        repeats, [] {}, [&] { shell("du -sb " + quoted(big) + " >/dev/null"); });
    const double alone = best(
        repeats, [] {}, [&] { measuredAlone = rgw::measurePaths(app.pc.files, {"C:\\Big"}, nullptr, 1).front(); });
    const std::string mf = std::to_string(measureFiles);
    row(("measurePath, " + mf + " files, " + std::to_string(rgw::walkThreads()) + " threads").c_str(), ours, "du -sb",
        du);
    row(("measurePath, " + mf + " files, one thread").c_str(), alone, "du -sb", du);
    const bool totalsOk = measured == written && measuredAlone == written;
    fs::remove_all(big);

    // A clean into the quarantine, BleachBit's delete and rm -rf of the same tree.
    // Below a clean target: a restore puts files back only there.
    const fs::path tree = cleanTree(dir);
    auto fresh = [&] {
        fs::remove_all(tree);
        makeTree(tree, cleanFiles);
    };
    std::string session;
    auto emptyQuarantine = [&] {
        fs::remove_all(quarantineOf(dir));
        fresh();
    };
    auto cleanOnce = [](App& a) {
        a.clean.openSession = rgw::CleanQuarantine::openSession(a);
        rgw::clearFolder(a, kCleanFolder);
        const std::string opened = a.clean.openSession;
        rgw::CleanQuarantine::closeSession(a);
        return opened;
    };
    // The same clean with Administrator rights, where every change's way is
    // checked for links, on a PC of its own; its runs alternate with the plain
    // clean's, so both meet the same load.
    const fs::path adminDir = dir / "admin";
    fs::create_directories(adminDir / "drives" / "C");
    std::ofstream(adminDir / "machine.json") << "{\"elevated\":true}";
    auto adminSim = std::make_unique<rgw::platform::sim::SimMachine>(adminDir, rgw::platform::sim::SimOptions{false});
    auto adminApp = std::make_unique<App>(adminSim->platform);
    adminApp->settings.autoRestorePoint = false;
    const fs::path adminTree = cleanTree(adminDir);
    double clean = 1e9, adminClean = 1e9, restore = 1e9;
    // A clean the simulated PC refused file by file would be quick and empty nothing.
    bool cleaned = true, restored = true;
    for (int i = 0; i < repeats; ++i) {
        emptyQuarantine();
        clean = std::min(clean, seconds([&] { session = cleanOnce(app); }));
        cleaned = cleaned && !fs::exists(tree / "d0" / "e0" / "f0.tmp");
        // Each clean's restore, under the load its clean met.
        restore = std::min(restore, seconds([&] {
                               std::string error;
                               rgw::CleanQuarantine::restoreSession(app, session, error);
                           }));
        restored = restored && fs::exists(tree / "d0" / "e0" / "f0.tmp");
        fs::remove_all(quarantineOf(adminDir));
        fs::remove_all(adminTree);
        makeTree(adminTree, cleanFiles);
        adminClean = std::min(adminClean, seconds([&] { cleanOnce(*adminApp); }));
    }
    adminApp.reset();
    adminSim.reset();
    fs::remove_all(adminDir);
    const double rm = best(repeats, fresh, [&] { shell("rm -rf " + quoted(tree)); });
    writeBleachBitCleaner(tree);
    const bool haveBleachBit = std::system("command -v bleachbit >/dev/null 2>&1") == 0;
    const std::string bb = "bleachbit --clean rgwbench.tree >/dev/null 2>&1";
    const double bleach = haveBleachBit ? best(repeats, fresh, [&] { shell(bb); }) : 0;
    const double bleachIdle = haveBleachBit ? best(
                                                  repeats, [&] { fs::remove_all(tree); }, [&] { shell(bb); })
                                            : 0;

    const std::string n = std::to_string(cleanFiles);
    if (haveBleachBit) {
        row(("clean into the quarantine, " + n + " files").c_str(), clean, "bleachbit --clean", bleach);
        row(("clean into the quarantine, " + n + " files").c_str(), clean, "bleachbit, less its start-up",
            bleach - bleachIdle);
    }
    row(("clean into the quarantine, " + n + " files").c_str(), clean, "rm -rf", rm);
    row(("restore of those " + n + " files").c_str(), restore, "the clean above", clean);
    row(("clean of " + n + " files with Administrator rights").c_str(), adminClean, "the clean above", clean);

    // Many files of one name take 1_, 2_, ... in the session: no dearer than as many names.
    auto cleanNamed = [&](bool sameName) {
        return best(
            repeats,
            [&] {
                fs::remove_all(quarantineOf(dir));
                fs::remove_all(tree);
                makeNamedTree(tree, sameNameFiles, sameName);
            },
            [&] {
                app.clean.openSession = rgw::CleanQuarantine::openSession(app);
                rgw::clearFolder(app, kCleanFolder);
                rgw::CleanQuarantine::closeSession(app);
            });
    };
    const double unique = cleanNamed(false);
    const double same = cleanNamed(true);
    const std::string m = std::to_string(sameNameFiles);
    row(("clean of " + m + " files all named setup.log").c_str(), same, ("the same clean of " + m + " names").c_str(),
        unique);
    const bool sameNameOk = same <= 1.3 * unique;
    std::printf(
        "\nmeasured %llu bytes (one thread %llu, written %llu%s); against du -sb %.2f (goal at most 0.5 "
        "with 4 or more cores); clean %s; restore %s; one name against many: %.2f (goal at most 1.3%s)\n",
        static_cast<unsigned long long>(measured), static_cast<unsigned long long>(measuredAlone),
        static_cast<unsigned long long>(written), totalsOk ? "" : ", MISMATCH", ours / du,
        cleaned ? "complete" : "INCOMPLETE", restored ? "complete" : "INCOMPLETE", same / unique,
        sameNameOk ? "" : ", MISSED");
    std::printf("%s", bigNote.c_str());
    fs::remove_all(dir);
    return cleaned && restored && sameNameOk && bigOk && totalsOk ? 0 : 1;
}
