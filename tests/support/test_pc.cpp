#include "support/test_pc.hpp"

#include <fstream>
#include <random>

#include "common/detached_work.hpp"
#include "common/text.hpp"

namespace rgw::test {

namespace fs = std::filesystem;

TestPc::TestPc() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("rgw-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_ / "drives" / "C");
}

TestPc::~TestPc() {
    app_.reset();
    detached::waitAll();  // a card fetch or feed check left behind still uses the simulated PC
    sim_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

fs::path TestPc::host(const std::string& windowsPath) const {
    fs::path p = dir_ / "drives" / std::string(1, windowsPath[0]);
    for (const auto& part : split(windowsPath.substr(3), '\\'))
        if (!part.empty()) p /= part;
    return p;
}

void TestPc::file(const std::string& windowsPath, const std::string& content) {
    const fs::path p = host(windowsPath);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string TestPc::read(const std::string& windowsPath) const {
    std::ifstream in(host(windowsPath), std::ios::binary);
    return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

bool TestPc::exists(const std::string& windowsPath) const {
    return fs::exists(host(windowsPath));
}

void TestPc::junction(const std::string& link, const std::string& target) {
    fs::create_directories(host(target));
    fs::create_directories(host(link).parent_path());
    fs::create_directory_symlink(host(target), host(link));
}

void TestPc::reg(const std::string& hive, const std::string& text) {
    fs::create_directories(dir_ / "registry");
    std::ofstream(dir_ / "registry" / (hive + ".reg"), std::ios::binary) << "Windows Registry Editor Version 5.00\n\n"
                                                                         << text;
}

void TestPc::command(const std::string& match, int exit, const std::string& output) {
    commands.push_back({{"match", match}, {"exit", exit}, {"output", output}});
}

platform::sim::SimMachine& TestPc::sim() {
    if (!sim_) {
        std::ofstream(dir_ / "machine.json") << machine.dump(2);
        // Like a real Windows, the PC has both standard power plans: switching to one
        // works unless the test's own answer, listed first so it wins, says otherwise.
        nlohmann::json answers = commands;
        answers.push_back({{"match",
                            "cmd\\.exe /C powercfg /setactive (8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c|"
                            "381b4222-f694-41f0-9685-ff5bb260df2e)"},
                           {"exit", 0}});
        std::ofstream(dir_ / "commands.json") << answers.dump(2);
        sim_ = std::make_unique<platform::sim::SimMachine>(dir_, platform::sim::SimOptions{false});
    }
    return *sim_;
}

App& TestPc::app() {
    if (!app_) app_ = std::make_unique<App>(sim().platform);
    return *app_;
}

void TestPc::restart() {
    app_.reset();
    detached::waitAll();
    sim_.reset();
}

std::vector<nlohmann::json> TestPc::journal(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir_ / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && (kind.empty() || j.value("kind", "") == kind)) out.push_back(j);
    }
    return out;
}

}  // namespace rgw::test
