/*
 * Reads, writes and normalizes the single receipt design row, whose id is fixed at 1. A save trims
 * the input, fills in defaults, moves a logo sent as a data URL into the picture table, writes the
 * row and answers it as read back from the database. The field list, the column list, the bound
 * values and the read positions all follow one order, so a new setting has to be added at the same
 * place in each. The default name and closing line also serve as marks: fill_receipt_store_name
 * replaces them with the store's name while they are still unchanged.
 */
#include "backend/repositories/receipt_settings.hpp"

#include "backend/repositories/picture_links.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/text.hpp"

namespace korvane {

// Written once for both records, with T as the struct; the stored record adds only updated_at
// after it.
#define KORVANE_RECEIPT_FIELDS(T)                                                                                  \
  field("apply_branding", &T::apply_branding), field("brand_color", &T::brand_color),                               \
      field("logo_url", &T::logo_url), field("show_receipt_qr", &T::show_receipt_qr),                               \
      field("qr_color", &T::qr_color), field("qr_style", &T::qr_style), field("qr_embed_logo", &T::qr_embed_logo), \
      field("show_item_description", &T::show_item_description),                                                   \
      field("show_total_savings_row", &T::show_total_savings_row),                                                 \
      field("show_cart_discounts_on_item_level", &T::show_cart_discounts_on_item_level),                           \
      field("business_name", &T::business_name), field("show_location", &T::show_location),                       \
      field("address", &T::address), field("phone", &T::phone), field("facebook", &T::facebook),                   \
      field("instagram", &T::instagram), field("twitter", &T::twitter), field("website", &T::website),             \
      field("return_policy", &T::return_policy), field("custom_text", &T::custom_text),                            \
      field("footer_text", &T::footer_text)

KORVANE_RECORD(ReceiptSettingsInput, KORVANE_RECEIPT_FIELDS(ReceiptSettingsInput))
KORVANE_RECORD(ReceiptSettings, KORVANE_RECEIPT_FIELDS(ReceiptSettings),
               field("updated_at", &ReceiptSettings::updated_at))

namespace {

constexpr const char* kDefaultColor = "#111827";
// This text and the footer are compared with stored rows by fill_receipt_store_name. After a
// change here, rows saved with the earlier wording no longer count as unchanged defaults and keep
// it.
constexpr const char* kDefaultBusinessName = "Korvane POS";
constexpr const char* kDefaultFooter = "Thank you for choosing Korvane POS.";

// Shared by the select and the insert. The position here is the read index, and one less than the
// parameter number: business_name is read at 10 and bound as ?11.
#define KORVANE_RECEIPT_COLUMNS                                                                              \
  "apply_branding, brand_color, logo_url, show_receipt_qr, qr_color, qr_style, qr_embed_logo, "             \
  "show_item_description, show_total_savings_row, show_cart_discounts_on_item_level, business_name, "       \
  "show_location, address, phone, facebook, instagram, twitter, website, return_policy, custom_text, footer_text"

}  // namespace

ReceiptSettings fetch_receipt_settings(db::Connection& conn) {
  auto s = conn.prepare("SELECT " KORVANE_RECEIPT_COLUMNS ", updated_at FROM receipt_settings WHERE id = 1");
  // A missing row is an error here, not a set of defaults; the row has to be created by a save or
  // beforehand.
  if (!s.step()) throw db::DbError(db::kNoRows);
  ReceiptSettings r;
  // Flags are stored as integers and only exactly 1 reads as true; 0 or another number reads as
  // false.
  r.apply_branding = s.get_int(0) == 1;
  r.brand_color = s.get_text(1);
  // The one setting that may be NULL, which means no logo; the other texts are read as plain
  // strings.
  r.logo_url = s.get_opt_text(2);
  r.show_receipt_qr = s.get_int(3) == 1;
  r.qr_color = s.get_text(4);
  r.qr_style = s.get_text(5);
  r.qr_embed_logo = s.get_int(6) == 1;
  r.show_item_description = s.get_int(7) == 1;
  r.show_total_savings_row = s.get_int(8) == 1;
  r.show_cart_discounts_on_item_level = s.get_int(9) == 1;
  r.business_name = s.get_text(10);
  r.show_location = s.get_int(11) == 1;
  r.address = s.get_text(12);
  r.phone = s.get_text(13);
  r.facebook = s.get_text(14);
  r.instagram = s.get_text(15);
  r.twitter = s.get_text(16);
  r.website = s.get_text(17);
  r.return_policy = s.get_text(18);
  r.custom_text = s.get_text(19);
  r.footer_text = s.get_text(20);
  // Follows the 21 settings, because the select adds it after the shared column list.
  r.updated_at = s.get_text(21);
  return r;
}

ReceiptSettings upsert_receipt_settings(db::Connection& conn, const ReceiptSettingsInput& in) {
  // The fixed id makes the second and later saves run into the conflict branch, where "excluded"
  // names the values just offered. Every setting is overwritten, so a caller that wants to change
  // one must pass the current values of the others.
  conn.prepare(
          "INSERT INTO receipt_settings (id, " KORVANE_RECEIPT_COLUMNS
          ", updated_at) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
          "?19, ?20, ?21, CURRENT_TIMESTAMP) ON CONFLICT(id) DO UPDATE SET apply_branding = excluded.apply_branding, "
          "brand_color = excluded.brand_color, logo_url = excluded.logo_url, "
          "show_receipt_qr = excluded.show_receipt_qr, qr_color = excluded.qr_color, qr_style = excluded.qr_style, "
          "qr_embed_logo = excluded.qr_embed_logo, show_item_description = excluded.show_item_description, "
          "show_total_savings_row = excluded.show_total_savings_row, "
          "show_cart_discounts_on_item_level = excluded.show_cart_discounts_on_item_level, "
          "business_name = excluded.business_name, show_location = excluded.show_location, "
          "address = excluded.address, phone = excluded.phone, facebook = excluded.facebook, "
          "instagram = excluded.instagram, twitter = excluded.twitter, website = excluded.website, "
          "return_policy = excluded.return_policy, custom_text = excluded.custom_text, "
          "footer_text = excluded.footer_text, updated_at = CURRENT_TIMESTAMP")
      .bind_all(in.apply_branding, in.brand_color, in.logo_url, in.show_receipt_qr, in.qr_color, in.qr_style,
                in.qr_embed_logo, in.show_item_description, in.show_total_savings_row,
                in.show_cart_discounts_on_item_level, in.business_name, in.show_location, in.address, in.phone,
                in.facebook, in.instagram, in.twitter, in.website, in.return_policy, in.custom_text, in.footer_text)
      .run();
  // Read again so that the answer carries the time stamp the database set.
  return fetch_receipt_settings(conn);
}

json receipt_settings_to_json(const ReceiptSettings& settings) { return to_json_value(settings); }

ReceiptSettings normalize_and_save_receipt_settings(db::Connection& conn, ReceiptSettingsInput in) {
  // Text of only blanks counts as empty: "   " as brand colour becomes "#111827", while " #fff "
  // becomes "#fff".
  auto trim_or = [](const std::string& s, const char* fallback) {
    std::string t = text::trim(s);
    return t.empty() ? std::string(fallback) : t;
  };
  in.brand_color = trim_or(in.brand_color, kDefaultColor);
  in.business_name = trim_or(in.business_name, kDefaultBusinessName);
  in.logo_url = text::trim_to_option(in.logo_url);
  // These have no default and may end up empty.
  for (std::string* s : {&in.address, &in.phone, &in.facebook, &in.instagram, &in.twitter, &in.website,
                         &in.return_policy, &in.custom_text}) {
    *s = text::trim(*s);
  }
  in.footer_text = trim_or(in.footer_text, kDefaultFooter);
  // The logo sent as a data URL is kept in the picture table; the row keeps its address.
  std::optional<db::Transaction> tx;
  // SQLite does not nest transactions, so one is opened only when the caller has none. It keeps
  // the stored picture and the row naming it together.
  if (!conn.in_transaction()) tx.emplace(conn);
  // The check comes before the store, so a logo it refuses with an exception reaches neither the
  // picture table nor the row. The row then holds what store_picture_text answers, not the text
  // that came in.
  in.logo_url = store_picture_text(conn, checked_picture_text(conn, in.logo_url, "receipt logo"));
  ReceiptSettings saved = upsert_receipt_settings(conn, in);
  // Inside a caller's transaction nothing is committed here; that stays with the caller.
  if (tx) tx->commit();
  return saved;
}

// Can be run again without harm to typed texts: once a default has been replaced, it no longer
// matches.
void fill_receipt_store_name(db::Connection& conn) {
  std::string name;
  {
    // The block ends the select before the update is run.
    auto s = conn.prepare("SELECT store_name FROM store_settings ORDER BY rowid LIMIT 1");
    if (!s.step()) return;
    name = text::trim(s.get_text(0));
  }
  if (name.empty()) return;
  // The two texts are judged separately: with the store name "Corner Shop", a default business
  // name becomes "Corner Shop" while a typed footer stays. The WHERE leaves the row and its time
  // stamp untouched when neither is a default.
  conn.prepare(
          "UPDATE receipt_settings SET business_name = CASE WHEN business_name = ?1 THEN ?3 ELSE business_name END, "
          "footer_text = CASE WHEN footer_text = ?2 THEN ?4 ELSE footer_text END, updated_at = CURRENT_TIMESTAMP "
          "WHERE id = 1 AND (business_name = ?1 OR footer_text = ?2)")
      .bind_all(std::string(kDefaultBusinessName), std::string(kDefaultFooter), name,
                "Thank you for choosing " + name + ".")
      .run();
}

}  // namespace korvane
