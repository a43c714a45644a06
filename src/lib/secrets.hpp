#pragma once
// PINs and passwords at rest, and random tokens: libsodium's Argon2id string form (its own salt and
// parameters inside the text) and its cryptographic random source.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::secrets {

// A one-way hash of the secret in the self-describing "$argon2id$..." text form, with a fresh salt.
// Slow by design: call it before taking the shared state's lock. Throws std::runtime_error when the
// hash cannot be computed (out of memory).
std::string hash_secret(std::string_view secret);

// For test programs only: later hashes use libsodium's least cost instead of the interactive one, so a
// test that registers users or sets PINs does not spend most of a second on each. The program never
// calls it; such hashes verify like any other (the cost is written inside the text).
void use_least_cost_for_tests();

// Whether a stored value is in the hashed form (anything else is a secret stored in plain text).
bool is_hashed_secret(std::string_view stored);

// Whether the entered text matches the stored value: a hashed value is verified against the hash; a
// plain value must equal the entered text byte for byte. Compared without early exit.
bool secret_matches(std::string_view stored, std::string_view entered);

// `bytes` random bytes from the cryptographic source, as lower-case hexadecimal (2 digits a byte).
std::string random_hex(std::size_t bytes);

}  // namespace korvane::secrets
