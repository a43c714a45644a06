#pragma once
// The picture table: each picture once, as the data URL it came in, under the SHA-256 of that text.
// Stored rows (items, modifier groups and options, held orders) keep the pictures' addresses
// ("/pictures/{hash}", lib/picture_address.hpp) in their picture lists; backups carry the data URLs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database/sqlite.hpp"

namespace korvane {

// A picture list text (a JSON array of strings) with every data URL stored in the picture table and
// replaced by its address; other entries stay as they are. The text comes back unchanged when it holds
// no data URL or is not a JSON array of strings.
std::optional<std::string> store_picture_list(db::Connection& conn, const std::optional<std::string>& list);
// The reverse, for backups: each address of a stored picture replaced by its data URL; the text comes
// back unchanged when nothing is replaced.
std::optional<std::string> expand_picture_list(db::Connection& conn, const std::optional<std::string>& list);

// The columns whose picture lists are kept as addresses: (table, column).
struct PictureColumn {
  const char* table;
  const char* column;
};
inline constexpr PictureColumn kPictureColumns[] = {{"inventory_items", "image_urls_json"},
                                                    {"catalog_modifiers", "image_urls_json"},
                                                    {"catalog_modifier_options", "image_urls_json"}};

// Moves the data URLs still held in those columns (rows of an older file, of an imported backup, or
// written by other means) into the picture table, all or nothing; answers the number of rows changed.
// Runs in the caller's transaction when there is one. Time stamps are left as they are.
std::size_t move_stored_pictures(db::Connection& conn);

// The data URL stored under the hash, or none.
std::optional<std::string> find_picture(db::Connection& conn, std::string_view hash);

// The answer to a request for a picture address, for every server of the program (the window's app://
// scheme and both LAN servers): 200 with the bytes, its type, the hash as entity tag and long-lived
// caching; 404 with no body for an address of no stored picture (or one that cannot be decoded).
struct PictureAnswer {
  int status = 404;
  std::string content_type;
  std::string bytes;
  std::string etag;  // "\"{hash}\""
};
PictureAnswer picture_answer(db::Connection& conn, std::string_view path);

}  // namespace korvane
