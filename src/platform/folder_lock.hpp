#pragma once
// One running copy of the program per data folder: an exclusive lock on a file in the folder, held for the
// rest of the process's life and let go by the system when the process ends, however it ends.
#include <filesystem>

namespace korvane::platform {

inline constexpr const char* kLockFileName = "korvane_pos.lock";

// Takes the lock of the data folder (which must exist). Answers true when this process holds it (also when
// it already did), false when another process does. The file is opened close-on-exec, so no child process
// (WebKit's, an opened link's) holds it on. Throws std::system_error when the file cannot be opened or locked.
bool lock_data_folder(const std::filesystem::path& data_dir);

}  // namespace korvane::platform
