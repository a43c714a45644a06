// Where the window saves a file that the page downloads: the page's name, never over an existing file.
#include <gtest/gtest.h>

#include <set>

#include "shell/downloads.hpp"

using namespace korvane::shell;
namespace fs = std::filesystem;

// Only the part after the last slash or backslash survives, control characters are dropped and
// outer blanks trimmed. When nothing usable is left, as with "folder/" or "..", the name becomes
// "download".
TEST(Downloads, TheFileNameIsThePagesNameAsAPlainName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"TXN-1765950000123.png", "TXN-1765950000123.png"},
      {"TXN-1-reprint.png", "TXN-1-reprint.png"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.png", "c.png"},
      {"  spaced name.png  ", "spaced name.png"},
      {std::string("bad\x01\n\x7fname.png"), "badname.png"},
      {"", "download"},
      {"   ", "download"},
      {"..", "download"},
      {"folder/", "download"},
      {"Résumé ✓.png", "Résumé ✓.png"},
  };
  for (const auto& [suggested, name] : cases) EXPECT_EQ(download_file_name(suggested), name) << suggested;
}

TEST(Downloads, ASecondFileOfTheSameNameGetsTheNextNumber) {
  const fs::path folder = "/home/cashier/Downloads";
  struct Case {
    std::string name;
    std::set<std::string> taken;
    std::string path;
  };
  // The number goes before the last extension, and the first free one from 2 up is taken: with "r
  // (3).png" taken but "r (2).png" free, the answer is "r (2).png". A leading dot starts no
  // extension, hence ".profile (2)".
  const std::vector<Case> cases = {
      {"r.png", {}, "r.png"},
      {"r.png", {"r.png"}, "r (2).png"},
      {"r.png", {"r.png", "r (2).png"}, "r (3).png"},
      {"r.png", {"r.png", "r (3).png"}, "r (2).png"},
      {"notes", {"notes"}, "notes (2)"},
      {".profile", {".profile"}, ".profile (2)"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz"},
  };
  for (const auto& c : cases) {
    auto taken = [&](const fs::path& p) {
      EXPECT_EQ(p.parent_path(), folder);
      return c.taken.count(p.filename().string()) > 0;
    };
    EXPECT_EQ(unique_download_path(folder, c.name, taken), folder / c.path) << c.name;
  }
}

// The sentence ends in exactly one full stop: one is added after "Permission denied", none after
// "No space left.".
TEST(Downloads, TheFailureSentenceNamesTheFileAndTheReason) {
  EXPECT_EQ(download_failed_text("r.png", "Permission denied"), "Could not save r.png: Permission denied.");
  EXPECT_EQ(download_failed_text("r.png", "No space left."), "Could not save r.png: No space left.");
}
