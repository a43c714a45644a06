/*
 * Turns the name a page suggests into a path that nothing uses yet, and words the message for a
 * failed save. A name goes through download_file_name before unique_download_path: the first
 * strips folder parts, and an absolute name would replace the folder when the two are joined.
 */
#include "shell/downloads.hpp"

namespace korvane::shell {

std::string download_file_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
    // Read as unsigned, the bytes of a multi-byte UTF-8 character are 0x80 or more and stay; a
    // signed char would make them negative and drop them.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) name.push_back(c);
  }
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder, const std::string& name,
                                           const std::function<bool(const std::filesystem::path&)>& taken) {
  std::filesystem::path candidate = folder / name;
  if (!taken(candidate)) return candidate;
  // The extension is what follows the last dot, unless the name starts with that dot (".profile").
  const auto dot = name.find_last_of('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  // The split is at the last dot, so a second report.tar.gz becomes "report.tar (2).gz".
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (unsigned n = 2;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!taken(candidate)) return candidate;
  }
}

std::string download_failed_text(std::string_view file_name, std::string_view reason) {
  std::string text = "Could not save ";
  text += file_name;
  text += ": ";
  text += reason;
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

}  // namespace korvane::shell
