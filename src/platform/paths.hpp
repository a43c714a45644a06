#pragma once
#include <filesystem>
#include <string>

namespace korvane::platform {

inline constexpr const char* kAppIdentifier = "com.korvane.point.of.sale";

// The per-user application data folder: $XDG_DATA_HOME (default ~/.local/share) joined with the
// application identifier. Creates nothing. Throws std::runtime_error("unknown path") when neither
// XDG_DATA_HOME nor HOME names a folder.
std::filesystem::path app_data_dir();

// The PC's LAN IPv4 address: the first address of the interface that carries the default route,
// "127.0.0.1" when there is none or the lookup fails.
std::string find_local_ip();

}  // namespace korvane::platform
