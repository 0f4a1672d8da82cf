#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

struct ProcessRow {
    uint32_t pid = 0;
    std::string name;
    uint64_t workingSet = 0;
    bool locked = false;  // protected from ending
};

struct NetAdapter {
    std::string name;
    std::string ipv4;
    std::string dns;
    std::string gateway;
};

struct SystoolsState {
    std::mutex lock;  // guards processes and adapters
    std::vector<ProcessRow> processes;
    std::vector<NetAdapter> adapters;
    std::string publicIp;
    int lastPingMs = 0;
    double speedMbps = 0;
    std::string verdict;    // last network diagnosis
    int undoCount = 0;
    bool focusOn = false;
};

}  // namespace rgw
