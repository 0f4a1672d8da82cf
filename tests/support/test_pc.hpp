#pragma once
// A simulated PC in a fresh temporary folder, with an App running on it.
// Tests describe the machine, then create the App:
//   TestPc pc;
//   pc.machine["elevated"] = true;
//   pc.file("C:\\Windows\\Temp\\a.tmp", "xyz");
//   App& app = pc.app();
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/app.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::test {

class TestPc {
public:
    TestPc();
    ~TestPc();
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;

    nlohmann::json machine = nlohmann::json::object();  // written as machine.json
    nlohmann::json commands = nlohmann::json::array();  // written as commands.json

    const std::filesystem::path& dir() const { return dir_; }
    // Host path of a Windows path inside the simulated drives.
    std::filesystem::path host(const std::string& windowsPath) const;
    void file(const std::string& windowsPath, const std::string& content);
    std::string read(const std::string& windowsPath) const;
    bool exists(const std::string& windowsPath) const;
    // A junction at link to the folder target (made when missing): on the
    // simulated PC a host symlink to a folder, which any program of the user
    // can make, as mklink /J needs no privilege.
    void junction(const std::string& link, const std::string& target);
    void reg(const std::string& hive, const std::string& text);  // a .reg file body after the header
    void command(const std::string& match, int exit, const std::string& output = "");

    // Writes the machine files and starts the simulated PC and the App (once).
    platform::sim::SimMachine& sim();
    App& app();
    // Drops the App and the simulated PC, as a program exit does; app() starts anew.
    void restart();

    std::vector<nlohmann::json> journal(const std::string& kind = "") const;

private:
    std::filesystem::path dir_;
    std::unique_ptr<platform::sim::SimMachine> sim_;
    std::unique_ptr<App> app_;
};

}  // namespace rgw::test
