#pragma once
// The kiosk look (display configuration) and the kiosk screensaver, kept as JSON texts in the store
// row: records, defaults, reading of stored texts, normalisation, and their two JSON forms (the
// record form in declaration order, the LAN value form with sorted keys).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

struct KioskDisplayConfig {
  std::string text_case = "original";
  std::string theme = "classic";
  std::string item_layout = "grid";
  std::string accent_color = "#dc2626";
  std::string hero_message = "Tap to start your order";
  std::string hero_subtitle = "Order here. Pay at counter.";
  std::string promo_banner_text = "Build your order and pay when your queue number is called.";
  std::string category_shape = "rounded";
  std::string card_style = "poster";
  bool show_stock_badges = true;
};

struct KioskScreensaverAsset {
  std::string id;
  std::string kind;
  std::string name;
  std::string payload;
};

struct KioskScreensaverConfig {
  bool enabled = false;
  std::int64_t idle_seconds = 30;
  std::int64_t rotation_seconds = 8;
  std::vector<KioskScreensaverAsset> assets;
};

template <>
const RecordSpec<KioskDisplayConfig>& record_spec<KioskDisplayConfig>();
template <>
const RecordSpec<KioskScreensaverAsset>& record_spec<KioskScreensaverAsset>();
template <>
const RecordSpec<KioskScreensaverConfig>& record_spec<KioskScreensaverConfig>();

// ---- display ----
KioskDisplayConfig default_kiosk_display_config();
// The stored text read as a record (absent, blank or unreadable text gives the whole default record);
// not normalised.
KioskDisplayConfig parse_kiosk_display_config(const std::optional<std::string>& stored);
KioskDisplayConfig normalize_kiosk_display_config(const KioskDisplayConfig& config);
// The value trimmed and cut to `limit` code points, or the default when nothing is left.
std::string clip_kiosk_text(std::string_view value, std::string_view fallback, std::size_t limit);
std::string kiosk_display_config_to_text(const KioskDisplayConfig& config);
json kiosk_display_config_to_value(const KioskDisplayConfig& config);

// ---- screensaver ----
KioskScreensaverConfig default_kiosk_screensaver_config();
// The stored text read as a record (absent, blank or unreadable text gives the default record), then
// normalised.
KioskScreensaverConfig parse_kiosk_screensaver_config(const std::optional<std::string>& stored);
KioskScreensaverConfig normalize_kiosk_screensaver_config(const KioskScreensaverConfig& config);
// The normalised asset, or none when it has no payload.
std::optional<KioskScreensaverAsset> normalize_kiosk_screensaver_asset(const KioskScreensaverAsset& asset);
// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a_64(std::string_view bytes);
std::string kiosk_screensaver_config_to_text(const KioskScreensaverConfig& config);
json kiosk_screensaver_config_to_value(const KioskScreensaverConfig& config);

// ---- stored texts (the caller holds the connection) ----
// The store row's display / screensaver record as every reader sees it: no row yet or a column that
// is not text counts as no stored text. A failed statement throws db::DbError.
KioskDisplayConfig load_kiosk_display_config(db::Connection& conn);
KioskScreensaverConfig load_kiosk_screensaver_config(db::Connection& conn);
// Stores the record's JSON text in the store row. Throws db::DbError with the database's message,
// or with "Query returned no rows" when there is no store row to hold it.
void store_kiosk_display_config(db::Connection& conn, const std::string& text);
void store_kiosk_screensaver_config(db::Connection& conn, const std::string& text);

}  // namespace korvane
