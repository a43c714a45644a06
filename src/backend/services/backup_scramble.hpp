#pragma once
// Part of the backups (backup_service.hpp): the keyed scramble of a secure backup's plain text (not encryption).
// Its fixed values come from the build settings, given to backup_scramble.cpp alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::backup_detail {

// The keyed scramble as a stream: bytes go through in order, in pieces of any size.
class Scrambler {
 public:
  explicit Scrambler(std::string_view key);
  void apply(char* data, std::size_t n);

 private:
  std::string key_;
  std::uint64_t state_ = 0;
  std::uint64_t pos_ = 0;
  std::size_t key_at_ = 0;
};

}  // namespace korvane::backup_detail
