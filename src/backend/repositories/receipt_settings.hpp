#pragma once
// The one receipt design row (id 1): its records and SQL.
#include <optional>
#include <string>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

// The 21 settings in declaration order (the order of the columns, parameters and answer keys).
#define KORVANE_RECEIPT_SETTING_MEMBERS                  \
  bool apply_branding = true;                            \
  std::string brand_color;                               \
  std::optional<std::string> logo_url;                   \
  bool show_receipt_qr = true;                           \
  std::string qr_color;                                  \
  std::string qr_style;                                  \
  bool qr_embed_logo = false;                            \
  bool show_item_description = true;                     \
  bool show_total_savings_row = true;                    \
  bool show_cart_discounts_on_item_level = false;        \
  std::string business_name;                             \
  bool show_location = true;                             \
  std::string address;                                   \
  std::string phone;                                     \
  std::string facebook;                                  \
  std::string instagram;                                 \
  std::string twitter;                                   \
  std::string website;                                   \
  std::string return_policy;                             \
  std::string custom_text;                               \
  std::string footer_text;

struct ReceiptSettingsInput {
  KORVANE_RECEIPT_SETTING_MEMBERS
};

struct ReceiptSettings {
  KORVANE_RECEIPT_SETTING_MEMBERS
  std::string updated_at;
};

template <>
const RecordSpec<ReceiptSettingsInput>& record_spec<ReceiptSettingsInput>();
template <>
const RecordSpec<ReceiptSettings>& record_spec<ReceiptSettings>();

// Row 1; db::kNoRows when it is missing.
ReceiptSettings fetch_receipt_settings(db::Connection& conn);
// Writes every setting of row 1 (creating it when missing) and answers the row as stored.
ReceiptSettings upsert_receipt_settings(db::Connection& conn, const ReceiptSettingsInput& input);
// The value form: its keys in sorted order.
json receipt_settings_to_json(const ReceiptSettings& settings);
// Trims the texts, fills the defaults of empty ones, then stores the record.
ReceiptSettings normalize_and_save_receipt_settings(db::Connection& conn, ReceiptSettingsInput input);
// The receipt design made before the store existed carries the program's name: the store's name (of the
// store row) replaces the business name and the closing line while each is still the default text. What the
// owner typed stays; nothing changes without a store row or with an empty store name.
void fill_receipt_store_name(db::Connection& conn);

}  // namespace korvane
