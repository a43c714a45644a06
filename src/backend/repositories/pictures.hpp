#pragma once
// The picture table: each picture once, as the data URL it came in, under the SHA-256 of that text.
// Stored rows (items, modifier groups and options, held orders) keep the pictures' addresses
// ("/pictures/{hash}", lib/picture_address.hpp) in their picture lists; backups carry the data URLs.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"

namespace korvane {

// A picture list text (a JSON array of strings) with every data URL stored in the picture table and
// replaced by its address; other entries stay as they are. The text comes back unchanged when it holds
// no data URL or is not a JSON array of strings.
std::optional<std::string> store_picture_list(db::Connection& conn, const std::optional<std::string>& list);

// A single picture text (the receipt logo): a data URL of an image type stored in the picture table and
// replaced by its address; anything else (a web address, an address, another type) stays as it is.
std::optional<std::string> store_picture_text(db::Connection& conn, const std::optional<std::string>& text);
// The kiosk screensaver record's stored text (a JSON object whose "assets" carry "payload" texts): each
// payload stored as store_picture_text stores it. Videos and sounds stay data URLs: only image types are
// served by address. The text comes back unchanged when nothing is stored or it does not read.
std::optional<std::string> store_screensaver_pictures(db::Connection& conn, const std::optional<std::string>& text);

// How a column holds its pictures.
enum class PictureHolder { list, single, screensaver };
// The columns whose pictures are kept as addresses: (table, column, how).
struct PictureColumn {
  const char* table;
  const char* column;
  PictureHolder holder;
};
inline constexpr PictureColumn kPictureColumns[] = {
    {"inventory_items", "image_urls_json", PictureHolder::list},
    {"catalog_modifiers", "image_urls_json", PictureHolder::list},
    {"catalog_modifier_options", "image_urls_json", PictureHolder::list},
    {"store_settings", "kiosk_screensaver_config_json", PictureHolder::screensaver},
    {"receipt_settings", "logo_url", PictureHolder::single}};
// The column's text with its data URLs stored and named by their addresses.
std::optional<std::string> store_pictures_of(db::Connection& conn, PictureHolder holder,
                                             const std::optional<std::string>& text);
// The reverse, for backups: the addresses of stored pictures replaced by their data URLs, only for the
// pictures whose hash `wanted` answers true for (it is asked once per address found, in order); the
// text comes back unchanged when nothing is replaced.
std::optional<std::string> expand_pictures_of(db::Connection& conn, PictureHolder holder,
                                              const std::optional<std::string>& text,
                                              const std::function<bool(const std::string&)>& wanted);

// Moves the data URLs still held in those columns (rows of an older file, of an imported backup, or
// written by other means) into the picture table, all or nothing; answers the number of rows changed.
// Runs in the caller's transaction when there is one. Time stamps are left as they are.
std::size_t move_stored_pictures(db::Connection& conn);

// Removes the pictures that nothing stored names any more, all or nothing; answers how many went. A
// picture stays while any text column of any table of the file (items, add-ons, the kiosk screensaver, the
// receipt logo, kiosk orders and session receipts, held orders, sale lines, and whatever else may hold
// one) names its address, also inside a JSON text, escaped or percent-encoded. Runs in the caller's
// transaction when there is one. The tables that usually name every picture are read first, and the
// search stops once each picture is found named, so a file without orphans is read only in part.
// A picture found named only outside the usual holders (in the sales history, whose rows never change)
// is marked so, and is kept from then on without searching the history again (a restore of an older
// backup whose sales name it finds it still there).
std::size_t remove_unused_pictures(db::Connection& conn);
// The hashes of the picture addresses a text names ("/pictures/", "\/pictures\/", "\u002fpictures\u002f" or "%2Fpictures%2F"
// and 64 hexadecimal digits), in lowercase, each once, in order of appearance.
std::vector<std::string> picture_hashes_named_in(std::string_view text);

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
