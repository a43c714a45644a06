/*
 * Turns the kiosk's look and screensaver settings between stored JSON text and records, and forces
 * loose values into the permitted words, lengths and ranges. Loading reads one column of the store
 * row and parses it; text that cannot be read gives way to the default record. The screensaver is
 * normalised on each parse, whereas the display record comes back as stored and has to be passed
 * to its normaliser separately. Storing needs an existing store row, and saving a screensaver
 * first handles the pictures in its payloads, then writes the text in the same transaction.
 */
#include "backend/repositories/kiosk_config.hpp"

#include <algorithm>
#include <array>

#include <sqlite3.h>

#include "backend/repositories/picture_links.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/picture_address.hpp"
#include "lib/text.hpp"

namespace korvane {

KORVANE_RECORD(KioskDisplayConfig, defaulted_field("text_case", &KioskDisplayConfig::text_case),
               defaulted_field("theme", &KioskDisplayConfig::theme),
               defaulted_field("item_layout", &KioskDisplayConfig::item_layout),
               defaulted_field("accent_color", &KioskDisplayConfig::accent_color),
               defaulted_field("hero_message", &KioskDisplayConfig::hero_message),
               defaulted_field("hero_subtitle", &KioskDisplayConfig::hero_subtitle),
               defaulted_field("promo_banner_text", &KioskDisplayConfig::promo_banner_text),
               defaulted_field("category_shape", &KioskDisplayConfig::category_shape),
               defaulted_field("card_style", &KioskDisplayConfig::card_style),
               defaulted_field("show_stock_badges", &KioskDisplayConfig::show_stock_badges))

KORVANE_RECORD(KioskScreensaverAsset, field("id", &KioskScreensaverAsset::id),
               field("kind", &KioskScreensaverAsset::kind), field("name", &KioskScreensaverAsset::name),
               field("payload", &KioskScreensaverAsset::payload))

KORVANE_RECORD(KioskScreensaverConfig, field("enabled", &KioskScreensaverConfig::enabled),
               field("idle_seconds", &KioskScreensaverConfig::idle_seconds),
               field("rotation_seconds", &KioskScreensaverConfig::rotation_seconds),
               field("assets", &KioskScreensaverConfig::assets))

namespace {

// Reads a stored JSON text as the record; none when it is absent, blank or does not read whole.
template <typename T>
std::optional<T> read_stored_record(const std::optional<std::string>& stored) {
  // Tested before parsing, so absent and blank text take the same path as text that fails to
  // parse.
  if (!stored || text::is_blank(*stored)) return std::nullopt;
  try {
    return read_record<T>(parse_json_strict(*stored));
  } catch (const std::exception&) {
    // One failure drops the whole record, not just the field at fault, so the caller falls back to
    // a complete set of defaults.
    return std::nullopt;
  }
}

// Trimmed and lower-cased when it is one of the allowed words, else the fallback.
template <std::size_t N>
std::string pick_word(const std::string& value, const std::array<const char*, N>& allowed) {
  std::string word = text::to_lower(text::trim(value));
  for (const char* a : allowed)
    if (word == a) return word;
  // The first word of the list is the fallback, so each list must begin with the default that
  // KioskDisplayConfig declares for that field.
  return allowed[0];
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string normalize_accent_color(const std::string& value, const std::string& fallback) {
  std::string color = text::trim(value);
  // Seven characters are the # and six hex digits, so a short form such as #abc gives the
  // fallback.
  if (color.size() != 7 || color[0] != '#' || !std::all_of(color.begin() + 1, color.end(), is_hex_digit)) {
    // The fallback is returned as given, without the upper-casing below: the default stays
    // #dc2626, while an entered #dc2626 becomes #DC2626.
    return fallback;
  }
  std::transform(color.begin(), color.end(), color.begin(),
                 [](char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c; });
  return color;
}

// Tells media from plain words by the payload's form alone: a picture address or one of four
// prefixes in any letter case. Nothing is fetched or decoded.
bool is_media_reference(const std::string& payload) {
  if (pictures::hash_in_address(payload)) return true;
  const std::string lower = text::to_lower(payload);
  for (std::string_view prefix : {"data:", "blob:", "http://", "https://"})
    if (lower.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// Column 0 of the store row as optional text: none without a row or when the value is not text. A
// failed statement throws db::DbError.
std::optional<std::string> read_store_text(db::Connection& conn, const char* sql) {
  auto stmt = conn.prepare(sql);
  // The step must come first, since a column can be read only while the statement stands on a row.
  if (!stmt.step() || stmt.raw_type(0) != SQLITE_TEXT) return std::nullopt;
  return stmt.get_text(0);
}

void update_store_text(db::Connection& conn, const char* sql, const std::string& text) {
  conn.prepare(sql).bind_all(text).run();
  // The updates passed in have no WHERE clause, and SQLite counts a matched row even when its
  // value stays the same, so zero changes means there is no store row.
  if (conn.changes() == 0) throw db::DbError(db::kNoRows);
}

}  // namespace

// ---- display ----

KioskDisplayConfig default_kiosk_display_config() { return KioskDisplayConfig{}; }

KioskDisplayConfig parse_kiosk_display_config(const std::optional<std::string>& stored) {
  return read_stored_record<KioskDisplayConfig>(stored).value_or(default_kiosk_display_config());
}

std::string clip_kiosk_text(std::string_view value, std::string_view fallback, std::size_t limit) {
  std::string trimmed = text::trim(value);
  // Trimming comes before the emptiness test, so a value of spaces alone takes the fallback, which
  // is not cut to the limit.
  if (trimmed.empty()) return std::string(fallback);
  // Counting code points rather than bytes keeps a multi-byte character from being split at the
  // limit.
  return text::clip_code_points(trimmed, limit);
}

KioskDisplayConfig normalize_kiosk_display_config(const KioskDisplayConfig& config) {
  const KioskDisplayConfig d = default_kiosk_display_config();
  KioskDisplayConfig out;
  out.text_case = pick_word(config.text_case, std::array{"original", "upper", "lower"});
  out.theme = pick_word(config.theme, std::array{"classic", "ocean", "forest", "sunrise", "sand"});
  out.item_layout = pick_word(config.item_layout, std::array{"grid", "compact"});
  out.accent_color = normalize_accent_color(config.accent_color, d.accent_color);
  out.hero_message = clip_kiosk_text(config.hero_message, d.hero_message, 80);
  out.hero_subtitle = clip_kiosk_text(config.hero_subtitle, d.hero_subtitle, 120);
  out.promo_banner_text = clip_kiosk_text(config.promo_banner_text, d.promo_banner_text, 160);
  out.category_shape = pick_word(config.category_shape, std::array{"rounded", "pill", "soft"});
  out.card_style = pick_word(config.card_style, std::array{"poster", "panel", "glass"});
  out.show_stock_badges = config.show_stock_badges;
  return out;
}

std::string kiosk_display_config_to_text(const KioskDisplayConfig& config) { return to_ojson(config).dump(); }

json kiosk_display_config_to_value(const KioskDisplayConfig& config) { return to_json_value(config); }

// ---- screensaver ----

KioskScreensaverConfig default_kiosk_screensaver_config() { return KioskScreensaverConfig{}; }

// Normalising after parsing means readers get clamped times and cleaned assets even when the
// stored text holds other values.
KioskScreensaverConfig parse_kiosk_screensaver_config(const std::optional<std::string>& stored) {
  return normalize_kiosk_screensaver_config(
      read_stored_record<KioskScreensaverConfig>(stored).value_or(default_kiosk_screensaver_config()));
}

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  // Bytes are taken as unsigned, so values above 127 are not sign-extended into the hash; the
  // multiplication wraps modulo 2^64.
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::optional<KioskScreensaverAsset> normalize_kiosk_screensaver_asset(const KioskScreensaverAsset& asset) {
  KioskScreensaverAsset out;
  out.payload = text::trim(asset.payload);
  if (out.payload.empty()) return std::nullopt;
  // Replaces the payload with the address form when one is found, before the media test below
  // looks at it.
  if (auto address = pictures::spelled_address(out.payload)) out.payload = std::move(*address);
  out.id = text::trim(asset.id);
  out.name = text::trim(asset.name);
  // Must run before the name gets its placeholder, since the id is hashed from the trimmed name.
  // The same name gives the same id at each load, so an asset stored without an id keeps a steady
  // one; assets that share a name share it too.
  if (out.id.empty()) out.id = "asset-" + std::to_string(fnv1a_64(out.name));
  if (out.name.empty()) out.name = "Unnamed Asset";
  const bool media = is_media_reference(out.payload);
  const std::string kind = text::to_lower(text::trim(asset.kind));
  if (kind == "text") {
    out.kind = "text";
  } else if (kind == "image" || kind == "gif" || kind == "video" || kind == "audio") {
    // A media kind needs a media payload: kind "video" with payload "Hello" becomes "text".
    out.kind = media ? kind : "text";
  } else {
    // An unknown or empty kind is decided by the payload: "photo" with a data: payload becomes
    // "image", with plain words "text".
    out.kind = media ? "image" : "text";
  }
  return out;
}

KioskScreensaverConfig normalize_kiosk_screensaver_config(const KioskScreensaverConfig& config) {
  KioskScreensaverConfig out;
  out.enabled = config.enabled;
  // Values outside the range move to its nearest end: 2 idle seconds become 5, and 9000 become
  // 3600.
  out.idle_seconds = std::clamp<std::int64_t>(config.idle_seconds, 5, 3600);
  out.rotation_seconds = std::clamp<std::int64_t>(config.rotation_seconds, 3, 600);
  // Assets without a payload are dropped; the others keep their order, which is the order they are
  // stored in.
  for (const auto& asset : config.assets)
    if (auto kept = normalize_kiosk_screensaver_asset(asset)) out.assets.push_back(std::move(*kept));
  return out;
}

std::string kiosk_screensaver_config_to_text(const KioskScreensaverConfig& config) {
  return to_ojson(config).dump();
}

json kiosk_screensaver_config_to_value(const KioskScreensaverConfig& config) { return to_json_value(config); }

// ---- stored texts ----

KioskDisplayConfig load_kiosk_display_config(db::Connection& conn) {
  return parse_kiosk_display_config(
      read_store_text(conn, "SELECT kiosk_display_config_json FROM store_settings LIMIT 1"));
}

KioskScreensaverConfig load_kiosk_screensaver_config(db::Connection& conn) {
  return parse_kiosk_screensaver_config(
      read_store_text(conn, "SELECT kiosk_screensaver_config_json FROM store_settings LIMIT 1"));
}

void store_kiosk_display_config(db::Connection& conn, const std::string& text) {
  update_store_text(conn, "UPDATE store_settings SET kiosk_display_config_json = ?1", text);
}

void store_kiosk_screensaver_config(db::Connection& conn, const std::string& text) {
  update_store_text(conn, "UPDATE store_settings SET kiosk_screensaver_config_json = ?1", text);
}

// Works on its own copy of the record and returns it with the payloads as they were stored, so the
// caller should go on with the result rather than with what it passed in.
KioskScreensaverConfig save_kiosk_screensaver_config(db::Connection& conn, KioskScreensaverConfig config) {
  std::optional<db::Transaction> tx;
  // Opens a transaction only when none is running; inside a caller's transaction the commit stays
  // with the caller.
  if (!conn.in_transaction()) tx.emplace(conn);
  for (auto& asset : config.assets) {
    // When storing yields no replacement text, the asset keeps the payload it came with.
    asset.payload = store_picture_text(conn, checked_picture_text(conn, asset.payload, "screensaver image"))
                        .value_or(asset.payload);
  }
  store_kiosk_screensaver_config(conn, kiosk_screensaver_config_to_text(config));
  // Reached only after the pictures and the text are both written, so an exception on the way
  // skips this commit.
  if (tx) tx->commit();
  return config;
}

}  // namespace korvane
