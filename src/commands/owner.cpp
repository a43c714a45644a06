// The owner's store profile and the local cache of owner notifications.
#include "commands/command_table.hpp"
#include "backend/repositories/inventory.hpp"
#include "backend/repositories/sales.hpp"
#include "backend/repositories/settings.hpp"
#include "lib/secrets.hpp"
#include "lib/text.hpp"

namespace korvane {

namespace {

// The figures of the owner's home for a Manila day: the day's sales, the sales of its month up to it, and
// how many items are at or below their reorder level.
ojson owner_summary(db::Connection& c, const std::string& day) {
  const SalesFigures today = sales_figures_of_days(c, day, day);
  const SalesFigures month = sales_figures_of_days(c, day.substr(0, 8) + "01", day);
  ojson out = ojson::object();
  out["day"] = day;
  out["today_sales_total"] = today.total;
  out["today_sales_count"] = today.count;
  out["month_sales_total"] = month.total;
  out["month_sales_count"] = month.count;
  out["low_stock_count"] = count_low_stock(c);
  return out;
}

const CommandSpec kRows[] = {
  {"get_owner_summary", {required_arg("day")}, [](CommandContext& ctx, const Args& a) {
    const auto day = a.required<std::string>("day");
    if (!text::is_day_key(day)) throw CommandError("Dates must be written YYYY-MM-DD.");
    return with_db(ctx, [&](db::Connection& c) { return owner_summary(c, day); });
  }},

  {"get_store_profile", {}, [](CommandContext& ctx, const Args&) {
    auto profile = with_db(ctx, [](db::Connection& c) { return read_store_profile(c); });
    return to_ojson(profile);
  }},

  {"update_store_profile", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    const auto input = a.required<StoreProfileUpdateInput>("input");
    // A password counts as supplied when something is left after trimming; the text as sent is hashed,
    // before the lock is taken.
    std::optional<std::string> password_hash;
    if (input.password && !text::is_blank(*input.password)) password_hash = secrets::hash_secret(*input.password);
    auto profile = with_db(ctx, [&](db::Connection& c) {
      update_store_profile_row(c, input, password_hash);
      auto read_back = read_store_profile(c);
      if (!read_back) throw db::DbError(db::kNoRows);
      return *read_back;
    });
    return to_ojson(profile);
  }},

  {"list_cached_notifications", {}, [](CommandContext& ctx, const Args&) {
    auto rows = with_db(ctx, [](db::Connection& c) { return list_cached_notifications(c); });
    return to_ojson(rows);
  }},

  {"upsert_cached_notifications", {required_arg("notifications")}, [](CommandContext& ctx, const Args& a) {
    const auto batch = a.required<std::vector<CachedNotificationInput>>("notifications");
    auto rows = with_db(ctx, [&](db::Connection& c) {
      // Each notice is written on its own: a failure keeps the ones before it and sets no stamp.
      for (const auto& n : batch) upsert_cached_notification(c, n);
      stamp_notifications_synced(c);
      return list_cached_notifications(c);
    });
    return to_ojson(rows);
  }},

  {"mark_notification_read", {required_arg("notificationId"), required_arg("isRead")},
   [](CommandContext& ctx, const Args& a) {
     const auto id = a.required<std::string>("notificationId");
     const auto is_read = a.required<bool>("isRead");
     with_db(ctx, [&](db::Connection& c) { set_notification_read(c, id, is_read); });
     return ojson(nullptr);
   }},
};

}  // namespace

const CommandFamily kOwnerCommands = kRows;

}  // namespace korvane
