#pragma once
// Where a file that the page downloads (a receipt image) is saved, decided without GTK.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace korvane::shell {

// The page's file name as a plain name inside one folder: the part after the last slash or backslash,
// control characters dropped, blanks around it trimmed; "download" when nothing usable is left (also for
// "." and "..").
std::string download_file_name(std::string_view suggested);

// The first path in `folder` for `name` that is not taken: the name itself, then "{stem} (2){ext}",
// "{stem} (3){ext}" and so on. `taken` says whether a path is in use (a file exists there, or another
// download is about to write it).
std::filesystem::path unique_download_path(const std::filesystem::path& folder, const std::string& name,
                                           const std::function<bool(const std::filesystem::path&)>& taken);

// The sentence the window shows when a download could not be saved.
std::string download_failed_text(std::string_view file_name, std::string_view reason);

}  // namespace korvane::shell
