#pragma once
// Payment methods and payment QR profiles: their records and SQL.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

struct PaymentMethod {
  std::int64_t id = 0;
  std::string method_code;
  std::string display_name;
  bool is_enabled = false;
  bool requires_reference = false;
  std::int64_t sort_order = 0;
  std::optional<std::string> metadata_json;
  std::string created_at;
  std::string updated_at;
};

struct PaymentMethodInput {
  std::string method_code;
  std::string display_name;
  bool is_enabled = false;
  bool requires_reference = false;
  std::int64_t sort_order = 0;
  std::optional<std::string> metadata_json;
};

struct PaymentQrSetting {
  std::int64_t id = 0;
  std::string method_code;
  std::string display_name;
  std::optional<std::string> qr_payload_url;
  bool is_enabled = false;
  std::string created_at;
  std::string updated_at;
};

struct PaymentQrSettingInput {
  std::string method_code;
  std::string display_name;
  std::optional<std::string> qr_payload_url;
  bool is_enabled = false;
};

template <>
const RecordSpec<PaymentMethod>& record_spec<PaymentMethod>();
template <>
const RecordSpec<PaymentMethodInput>& record_spec<PaymentMethodInput>();
template <>
const RecordSpec<PaymentQrSetting>& record_spec<PaymentQrSetting>();
template <>
const RecordSpec<PaymentQrSettingInput>& record_spec<PaymentQrSettingInput>();

// Every method (or only the enabled ones) by sort_order, then id.
std::vector<PaymentMethod> fetch_payment_methods(db::Connection& conn, bool include_disabled);
PaymentMethod read_payment_method_row(const db::Statement& stmt);
// Inserts or updates the row of `code` and answers it as stored.
PaymentMethod upsert_payment_method(db::Connection& conn, const std::string& code, const std::string& display_name,
                                    bool is_enabled, bool requires_reference, std::int64_t sort_order,
                                    const std::optional<std::string>& metadata_json);

// The enabled methods in listing order (what checkout accepts).
std::vector<PaymentMethod> load_enabled_payment_methods(db::Connection& conn);
// Saves every item in one transaction: a refused item or a failed write leaves every row as it was.
std::vector<PaymentMethod> save_payment_method_list(db::Connection& conn, const std::vector<PaymentMethodInput>& items);

// Every QR profile by method_code.
std::vector<PaymentQrSetting> fetch_payment_qr_settings(db::Connection& conn);
PaymentQrSetting read_payment_qr_setting_row(const db::Statement& stmt);
PaymentQrSetting upsert_payment_qr_setting(db::Connection& conn, const std::string& code,
                                           const std::string& display_name, const std::optional<std::string>& url,
                                           bool is_enabled);
// Saves every profile in one transaction, all or nothing.
std::vector<PaymentQrSetting> save_payment_qr_list(db::Connection& conn,
                                                   const std::vector<PaymentQrSettingInput>& items);

// Trimmed (Unicode White_Space) and fully lower-cased: the form in which method codes are stored and compared.
std::string normalize_method_code(std::string_view code);

}  // namespace korvane
