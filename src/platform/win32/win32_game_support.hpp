#pragma once
// What the game watcher reads from Windows: process CPU times and image
// paths (limited query rights), and a named read-only file mapping.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace rgw::platform::win32 {

std::optional<uint64_t> processCpuTime(uint32_t pid);
std::string processImagePath(uint32_t pid);
bool readFileMapping(const std::string& name, const std::function<void(std::span<const uint8_t>)>& use);

}  // namespace rgw::platform::win32
