/*
 * Scrambles backup text with a key, and makes the key hint and hex text of a secure backup. A
 * Scrambler folds the key into a 64-bit state, then XORs data with bytes taken from that state as
 * it advances. Import checks the hint first, then decodes the hex and runs the same scramble
 * again.
 */
#include "backend/services/backup_scramble.hpp"

#include <cstdio>

#include "backend/services/backup_service.hpp"
#include "lib/text.hpp"

// The scrambler's fixed values come from the build settings (see the top-level CMakeLists.txt).
#if !defined(KORVANE_BACKUP_SCRAMBLE_SEED) || !defined(KORVANE_BACKUP_KEY_MULTIPLIER) ||       \
    !defined(KORVANE_BACKUP_KEY_ROTATION) || !defined(KORVANE_BACKUP_STREAM_MULTIPLIER) ||    \
    !defined(KORVANE_BACKUP_STREAM_ROTATION) || !defined(KORVANE_BACKUP_STREAM_WINDOW) ||     \
    !defined(KORVANE_BACKUP_HINT_START) || !defined(KORVANE_BACKUP_HINT_MULTIPLIER) ||        \
    !defined(KORVANE_BACKUP_HINT_CONSTANT) || !defined(KORVANE_BACKUP_HINT_ROTATION)
#error "the backup scrambler settings are missing"
#endif

namespace korvane {

namespace {

constexpr std::uint64_t kScrambleSeed = KORVANE_BACKUP_SCRAMBLE_SEED;
constexpr std::uint64_t kKeyMultiplier = KORVANE_BACKUP_KEY_MULTIPLIER;
constexpr int kKeyRotation = KORVANE_BACKUP_KEY_ROTATION;
constexpr std::uint64_t kStreamMultiplier = KORVANE_BACKUP_STREAM_MULTIPLIER;
constexpr int kStreamRotation = KORVANE_BACKUP_STREAM_ROTATION;
constexpr int kStreamWindow = KORVANE_BACKUP_STREAM_WINDOW;
constexpr std::uint64_t kHintStart = KORVANE_BACKUP_HINT_START;
constexpr std::uint64_t kHintMultiplier = KORVANE_BACKUP_HINT_MULTIPLIER;
constexpr std::uint64_t kHintConstant = KORVANE_BACKUP_HINT_CONSTANT;
constexpr int kHintRotation = KORVANE_BACKUP_HINT_ROTATION;
// Multiplying by an odd number is reversible modulo 2^64, so distinct states stay distinct.
static_assert(kKeyMultiplier % 2 == 1 && kStreamMultiplier % 2 == 1 && kHintMultiplier % 2 == 1);
// A rotation of 0 would make rotate_left shift by 64, which is undefined.
static_assert(kKeyRotation >= 1 && kKeyRotation <= 63 && kStreamRotation >= 1 && kStreamRotation <= 63 &&
              kHintRotation >= 1 && kHintRotation <= 63);
// At most 56, so that eight bits remain above the shift (56 + 8 = 64).
static_assert(kStreamWindow >= 0 && kStreamWindow <= 56);

constexpr std::uint64_t rotate_left(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

}  // namespace

namespace backup_detail {

Scrambler::Scrambler(std::string_view key) : key_(key) {
  state_ = kScrambleSeed;
  for (unsigned char k : key_) state_ = rotate_left(state_ ^ k, kKeyRotation) * kKeyMultiplier;
}

// The state never depends on the data, so the same key from the same position undoes the scramble.
// State, position and key index carry over between calls: pieces of 10 and 5 bytes give the same
// result as one of 15.
void Scrambler::apply(char* data, std::size_t n) {
  if (key_.empty()) return;
  const std::size_t len = key_.size();
  for (std::size_t j = 0; j < n; ++j) {
    state_ ^= pos_ + static_cast<unsigned char>(key_[key_at_]);
    state_ = rotate_left(state_, kStreamRotation) * kStreamMultiplier;
    data[j] = static_cast<char>(static_cast<unsigned char>(data[j]) ^ ((state_ >> kStreamWindow) & 0xff));
    ++pos_;
    if (++key_at_ == len) key_at_ = 0;
  }
}

}  // namespace backup_detail

using backup_detail::Scrambler;

std::string scramble_backup_bytes(std::string_view data, std::string_view key) {
  std::string out(data);
  Scrambler(key).apply(out.data(), out.size());
  return out;
}

std::string backup_key_hint(std::string_view key) {
  std::uint64_t state = kHintStart;
  for (unsigned char b : key) {
    state ^= b;
    state *= kHintMultiplier;
    state ^= kHintConstant;
    state = rotate_left(state, kHintRotation);
  }
  // Sixteen digits and the terminating zero; zero padding keeps the length fixed for import's text
  // comparison.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(state));
  return buf;
}

std::string hex_encode_bytes(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that 0xAF gives the indexes 10 and 15 ("af") and never a negative one.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

std::optional<std::string> hex_decode_bytes(std::string_view input) { return text::hex_decode(text::trim(input)); }

}  // namespace korvane
