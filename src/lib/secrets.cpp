/*
 * Hashes and checks secrets and makes random tokens through libsodium. secret_matches picks its
 * path by the stored value's prefix, so hashed and plain values can stand side by side. Functions
 * that hash, compare or draw random bytes run ensure_sodium first.
 */
#include "lib/secrets.hpp"

#include <sodium.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace korvane::secrets {
namespace {

void ensure_sodium() {
  static std::once_flag once;
  // When the initialisation throws, call_once leaves the flag unset, so the next call tries again.
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

constexpr std::string_view kHashPrefix = "$argon2";

// Relaxed order is enough, as no other data depends on this flag.
std::atomic<bool> least_cost{false};

}  // namespace

std::string hash_secret(std::string_view secret) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  const bool least = least_cost.load(std::memory_order_relaxed);
  const auto ops = least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const auto mem = least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str(out, secret.data(), secret.size(), ops, mem) != 0) {
    throw std::runtime_error("Failed to hash the secret.");
  }
  return std::string(out);
}

void use_least_cost_for_tests() { least_cost.store(true, std::memory_order_relaxed); }

// substr cuts at the end of a short value, so this cannot throw.
bool is_hashed_secret(std::string_view stored) { return stored.substr(0, kHashPrefix.size()) == kHashPrefix; }

bool secret_matches(std::string_view stored, std::string_view entered) {
  ensure_sodium();
  if (is_hashed_secret(stored)) {
    // crypto_pwhash_str_verify wants a NUL-terminated hash text.
    std::string hashed(stored);
    return crypto_pwhash_str_verify(hashed.c_str(), entered.data(), entered.size()) == 0;
  }
  // sodium_memcmp takes one length for both sides, so unequal sizes must be settled before it.
  if (stored.size() != entered.size()) return false;
  if (stored.empty()) return true;
  return sodium_memcmp(stored.data(), entered.data(), stored.size()) == 0;
}

std::string random_hex(std::size_t bytes) {
  ensure_sodium();
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  // sodium_bin2hex also writes a closing NUL: 16 bytes need 33 characters here, and the resize
  // leaves 32.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), buf.data(), buf.size());
  hex.resize(bytes * 2);
  return hex;
}

}  // namespace korvane::secrets
