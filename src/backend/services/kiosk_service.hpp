#pragma once
// Placing a kiosk order: the request record that the kiosk sends (command argument or LAN body) and
// the creation of the queued order, its lines priced as checkout prices them, in one immediate
// transaction.
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/kiosk_orders.hpp"
#include "backend/services/checkout_service.hpp"
#include "lib/records.hpp"

namespace korvane {

// What one kiosk order may carry: generous for a real kiosk, small enough that no client can fill the
// counter's queue or the database with one request. Reading a request refuses more (DecodeError).
inline constexpr std::size_t kKioskSessionIdMaxBytes = 64;
inline constexpr std::size_t kKioskSourceMaxBytes = 64;
inline constexpr std::size_t kKioskNotesMaxBytes = 1000;
inline constexpr std::size_t kKioskOrderMaxLines = 100;
inline constexpr double kKioskLineMaxQuantity = 1000;
inline constexpr std::size_t kKioskModifiersMaxBytes = 4096;

struct CreateKioskOrderRequest {
  std::string session_id;
  std::optional<std::string> source;
  std::optional<std::string> notes;
  std::vector<CheckoutLineInput> lines;
};

template <>
const RecordSpec<CreateKioskOrderRequest>& record_spec<CreateKioskOrderRequest>();

// A line for an item that the kiosk's menu does not show (hidden from the kiosk, not a kiosk item,
// archived, or hidden while sold out): what() names the item.
class KioskItemUnavailable : public CommandError {
 public:
  using CommandError::CommandError;
};

// Stores the request as a queued order with the day's next queue number and answers it as read back.
// Refusals throw CommandError ("Kiosk session is required.", "Kiosk order is empty.", the line
// pricing's texts, "Failed to create kiosk order."); a line for an item that the kiosk's menu does not
// show throws KioskItemUnavailable; database failures throw db::DbError. Whatever
// fails after the transaction opens is rolled back: no row, and the queue number stays free.
// Does not look at the kiosk switch (the LAN route does).
KioskOrder insert_kiosk_order(db::Connection& conn, const CreateKioskOrderRequest& request);

}  // namespace korvane
