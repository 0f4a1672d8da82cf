#pragma once
// Release keys made at test time with Debian's minisign, and a simulated PC
// whose update feed and download host answer from http/ files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/crypto.hpp"
#include "support/test_pc.hpp"

namespace rgw::test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A minisign key pair in its own folder; empty publicKey() when minisign is missing.
class ReleaseKey {
public:
    explicit ReleaseKey(const std::filesystem::path& dir) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        const std::string cmd = "minisign -G -W -p '" + (dir_ / "key.pub").string() + "' -s '" +
                                (dir_ / "key.sec").string() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            std::istringstream pub(slurp(dir_ / "key.pub"));
            std::string line;
            std::getline(pub, line);  // untrusted comment
            std::getline(pub, publicKey_);
        }
    }
    const std::string& publicKey() const { return publicKey_; }
    // The .minisig text of data; legacy: minisign's older, not prehashed form.
    std::string sign(const std::string& data, bool legacy = false,
                     const std::string& trusted = "rigwarden test") const {
        const auto file = dir_ / "payload.bin";
        std::ofstream(file, std::ios::binary) << data;
        std::filesystem::remove(dir_ / "payload.bin.minisig");
        const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                                (dir_ / "key.sec").string() + "' -t '" + trusted + "' -m '" + file.string() +
                                "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return {};
        return slurp(dir_ / "payload.bin.minisig");
    }

private:
    std::filesystem::path dir_;
    std::string publicKey_;
};

#define RGW_NEED_MINISIGN(key) \
    if ((key).publicKey().empty()) GTEST_SKIP() << "minisign is not installed (.ci/install-deps installs it)"

inline std::string sha256Hex(const std::string& data) {
    const auto d = platform::sha256(data);
    std::string out;
    static const char* digits = "0123456789abcdef";
    for (uint8_t b : *d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A new build: "MZ", then filler, n bytes in all.
inline std::string fakeExe(size_t n, char fill = 'x') {
    std::string s(n, fill);
    s[0] = 'M';
    s[1] = 'Z';
    return s;
}

// Answers of one host: path -> body; bodies are written to files beside the
// answers (bodyFile), so binary downloads pass unchanged.
inline void hostAnswers(TestPc& pc, const std::string& host,
                        const std::vector<std::pair<std::string, std::string>>& answers) {
    const auto dir = pc.dir() / "http";
    std::filesystem::create_directories(dir);
    nlohmann::json list = nlohmann::json::array();
    int n = 0;
    for (const auto& [path, body] : answers) {
        const std::string file = host + "-" + std::to_string(n++) + ".body";
        std::ofstream(dir / file, std::ios::binary) << body;
        list.push_back({{"path", path}, {"bodyFile", file}});
    }
    std::ofstream(dir / (host + ".json")) << list.dump();
}

}  // namespace rgw::test
