#pragma once
#include <optional>
#include <string_view>

namespace rgw::assets {
// A page asset carried inside the executable, by its path under src/assets.
std::optional<std::string_view> find(std::string_view name);
}  // namespace rgw::assets
