#include "backend/services/kiosk_service.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backend/repositories/inventory.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "backend/repositories/pictures.hpp"
#include "backend/services/modifier_payload.hpp"
#include "lib/text.hpp"

namespace korvane {

namespace {

std::string bytes_text(std::size_t n) { return std::to_string(n) + " bytes"; }

// A text field refused when longer than `max` bytes.
template <typename M>
RecordField<CreateKioskOrderRequest> bounded_text(const char* key, M CreateKioskOrderRequest::*member,
                                                  std::size_t max) {
  RecordField<CreateKioskOrderRequest> f = field(key, member);
  auto read = f.read;
  f.read = [read, key, member, max](CreateKioskOrderRequest& r, const json& v) {
    read(r, v);
    const M& value = r.*member;
    std::size_t size = 0;
    if constexpr (is_optional<M>::value) size = value ? value->size() : 0;
    else size = value.size();
    if (size > max) throw DecodeError(std::string("`") + key + "` is longer than " + bytes_text(max));
  };
  return f;
}

// The cart lines, refused beyond the line count, the quantity or the add-on payload size a kiosk needs.
RecordField<CreateKioskOrderRequest> bounded_lines() {
  RecordField<CreateKioskOrderRequest> f = field("lines", &CreateKioskOrderRequest::lines);
  auto read = f.read;
  f.read = [read](CreateKioskOrderRequest& r, const json& v) {
    // Counted before the lines are read, so an oversized list is never decoded.
    if (v.is_array() && v.size() > kKioskOrderMaxLines)
      throw DecodeError("`lines` holds more than " + std::to_string(kKioskOrderMaxLines) + " lines");
    read(r, v);
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      const CheckoutLineInput& line = r.lines[i];
      const std::string where = " in line " + std::to_string(i + 1);
      if (!std::isfinite(line.quantity)) throw DecodeError("`quantity` is not a finite number" + where);
      if (line.quantity > kKioskLineMaxQuantity)
        throw DecodeError("`quantity` is above " + std::to_string(static_cast<int>(kKioskLineMaxQuantity)) + where);
      if (line.modifiers_json && line.modifiers_json->size() > kKioskModifiersMaxBytes)
        throw DecodeError("`modifiers_json` is longer than " + bytes_text(kKioskModifiersMaxBytes) + where);
      // Add-on quantities are bounded like the line's; the payload's other faults are the pricing's to tell.
      try {
        parse_modifier_selection(line.modifiers_json);
      } catch (const AddonQuantityOutOfRange&) {
        throw DecodeError("`modifiers_json` holds an add-on quantity above " +
                          std::to_string(static_cast<int>(kAddonMaxQuantity)) + where);
      } catch (const CommandError&) {
      }
    }
  };
  return f;
}

}  // namespace

KORVANE_RECORD(CreateKioskOrderRequest,
               bounded_text("session_id", &CreateKioskOrderRequest::session_id, kKioskSessionIdMaxBytes),
               bounded_text("source", &CreateKioskOrderRequest::source, kKioskSourceMaxBytes),
               bounded_text("notes", &CreateKioskOrderRequest::notes, kKioskNotesMaxBytes), bounded_lines())

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

// The quantity rounded half away from zero as a whole count; negatives count 0, huge values saturate.
std::int64_t whole_count(double quantity) {
  if (!(quantity > 0)) return 0;
  const double rounded = std::round(quantity);
  if (rounded >= 9223372036854775807.0) return kMaxCount;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t add_saturating(std::int64_t a, std::int64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

// Refuses a line whose item exists but is not on the kiosk's menu, by the rule that lists that menu.
// Unknown items are left to the line pricing, which names the id.
void check_on_kiosk_menu(db::Connection& conn, std::int64_t item_id) {
  const std::string ids = "[" + std::to_string(item_id) + "]";
  if (select_kiosk_items(conn, &ids).step()) return;
  const auto item = get_inventory_item(conn, item_id);
  if (!item) return;
  const std::string name = "'" + item->name + "'";
  if (!item->is_active) throw KioskItemUnavailable("Item " + name + " is archived and cannot be sold.");
  throw KioskItemUnavailable("Item " + name + " is not available on the kiosk.");
}

}  // namespace

KioskOrder insert_kiosk_order(db::Connection& conn, const CreateKioskOrderRequest& request) {
  const std::string session_id = text::trim(request.session_id);
  if (session_id.empty()) throw CommandError("Kiosk session is required.");
  if (request.lines.empty()) throw CommandError("Kiosk order is empty.");
  const auto trimmed_source = text::trim_to_option(request.source);
  const std::string source = trimmed_source ? text::to_lower(*trimmed_source) : std::string("kiosk");
  const auto notes = text::trim_to_option(request.notes);

  db::Transaction tx(conn);
  const std::string queue_number = next_kiosk_queue_number(conn);

  KioskOrderDocument document;
  document.notes = notes;
  double subtotal = 0;
  std::int64_t item_count = 0;
  for (const auto& line : request.lines) {
    check_on_kiosk_menu(conn, line.item_id);
    const ResolvedCartLine priced = resolve_cart_lines(conn, line);
    KioskOrderLine out;
    out.item_id = priced.item.id;
    out.item_name = priced.item.name;
    out.unit = priced.item.unit;
    out.quantity = line.quantity;
    out.unit_price = priced.unit_price;
    out.line_total = priced.line_subtotal;
    // The order keeps the addresses of its items' pictures, never their bytes.
    out.image_urls_json = store_picture_list(conn, priced.item.image_urls_json);
    out.modifiers_json = priced.modifiers_json;
    subtotal += std::max(out.line_total, 0.0);
    item_count = add_saturating(item_count, whole_count(line.quantity));
    document.lines.push_back(std::move(out));
  }

  const std::int64_t id = insert_queued_kiosk_order(conn, queue_number, session_id, source, notes,
                                                    to_ojson(document).dump(), subtotal, item_count);
  auto order = fetch_kiosk_order(conn, id);
  if (!order) throw CommandError("Failed to create kiosk order.");
  tx.commit();
  return *order;
}

}  // namespace korvane
