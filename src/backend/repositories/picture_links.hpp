#pragma once
// The picture addresses that saved records name: each in its one spelling ("/pictures/" and 64 lowercase
// hexadecimal digits, lib/picture_address.hpp), and only addresses of pictures the picture table holds, so a
// saved record never names a picture that is not served.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database/sqlite.hpp"

namespace korvane {

// Whether the picture table holds a picture under the hash.
bool picture_stored(db::Connection& conn, std::string_view hash);

// A picture list text (a JSON array of strings) as it is saved: each entry that is a picture address, in either
// letter case, in its one spelling. Throws CommandError "The picture {address} in the {label} is not stored.
// Choose the picture again." for an address that the table does not hold. Data URLs, web addresses and a text
// that is no JSON array of strings stay as they are.
std::optional<std::string> checked_picture_list(db::Connection& conn, const std::optional<std::string>& list,
                                                std::string_view label);
// A single picture text (the receipt logo, a screensaver picture) likewise.
std::optional<std::string> checked_picture_text(db::Connection& conn, const std::optional<std::string>& text,
                                                std::string_view label);

// At start-up: the addresses that the picture columns of stored rows (an older file) hold with uppercase digits
// are written in their one spelling when the table holds their picture. Answers the number of rows changed.
// Runs in the caller's transaction when there is one.
std::size_t respell_stored_picture_addresses(db::Connection& conn);

}  // namespace korvane
