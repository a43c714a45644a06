// The inventory family: items, stock, suppliers, received purchase orders and the checkout and kiosk
// item listings. Each handler reads all its arguments first, then runs its body under the state's locks.
#include "commands/command_table.hpp"
#include "backend/repositories/checkout_catalog.hpp"
#include "backend/repositories/inventory.hpp"
#include "backend/repositories/item_list_answer.hpp"
#include "backend/services/inventory_service.hpp"
#include "backend/services/kiosk_item_lists.hpp"

namespace korvane {

namespace {

// The answer cache's key of a list command: its name, a flag and the search text when given.
std::string answer_key(const char* command, bool flag, const std::optional<std::string>& search) {
  // The parts are joined by line breaks. With the flag set and no search the key is
  // "list_inventory_items\n1\n-"; with the search "tea" it ends in "\n1\nstea". The "s" before a
  // given search keeps three cases apart: no search gives "-", an empty search gives "s", and a
  // search for a dash gives "s-". Without it, a search for "-" would share the entry of the
  // unsearched list.
  std::string key = command;
  key += flag ? "\n1\n" : "\n0\n";
  if (search) key += "s" + *search;
  else key += '-';
  return key;
}

// An item list's answer: its text from the answer cache (kept, mended or read whole), or when an
// item's text is not UTF-8 the value form `build` makes (not kept).
template <typename Build>
CommandAnswer item_list(CommandContext& ctx, const std::string& key, const ItemList& list, Build build) {
  // The cache lookup and the fallback run in one body, on the same connection and under the same
  // hold of the locks, so nothing can change between them. with_db has refused a null state before
  // the body runs, which is why ctx.state is used inside without a test of its own.
  return with_db(ctx, [&](db::Connection& c) -> CommandAnswer {
    if (auto answer = item_list_answer(c, ctx.state->answers(), key, list)) {
      // The aliasing form of shared_ptr: the result points at the answer's text but shares
      // ownership of the whole answer. The text is not copied, and it stays alive for whoever
      // sends it even if the cache drops or replaces its entry meanwhile.
      return std::shared_ptr<const std::string>(answer, &answer->text);
    }
    // Reached only when no cached or freshly written text could be had. The value goes straight to
    // the caller, so the next call for the same key tries the text form again.
    return build(c);
  });
}

// The handlers' inner lambdas capture locals by reference. That holds because with_db hands back
// the body's result before the handler returns; a body kept for later would need copies. Results
// are turned into JSON inside the body, while the connection may still be used.
const CommandSpec kRows[] = {
  // ---- items ----
  // The whole list (kept in the answer cache).
  {"list_inventory_items", {optional_arg("search"), optional_arg("includeInactive", true)},
   [](CommandContext& ctx, const Args& a) -> CommandAnswer {
     auto search = a.optional<std::string>("search");
     const bool include_inactive = a.with_default<bool>("includeInactive");
     // The key must carry every argument that changes the rows, here the flag and the search; one
     // left out would let a list be answered with another list's text. The select and the fallback
     // take the same two arguments for the same reason: either may produce the answer, and a
     // caller should not see which one did.
     return item_list(ctx, answer_key("list_inventory_items", include_inactive, search),
                      ItemList{[&](db::Connection& c, const std::string* only_ids) {
                                 return select_items_matching(c, search, include_inactive, only_ids);
                               },
                               kItemsMatchingOrder},
                      [&](db::Connection& c) { return to_ojson(search_items(c, search, include_inactive)); });
   }},
  // The page a screen shows, {"items": [...], "total": n}: searched, sorted by a column and cut, with the
  // count of the whole list.
  {"page_inventory_items",
   {optional_arg("search"), optional_arg("includeInactive", true), optional_arg("sort"),
    optional_arg("descending", false), optional_arg("offset", 0), required_arg("limit")},
   [](CommandContext& ctx, const Args& a) {
     // This row bypasses the answer cache: sort, direction, offset and limit would each need a
     // place in the key. An absent sort is passed on as an empty optional, and limit has no
     // default, so the caller has to state a page size.
     auto search = a.optional<std::string>("search");
     const bool include_inactive = a.with_default<bool>("includeInactive");
     auto sort = a.optional<std::string>("sort");
     const bool descending = a.with_default<bool>("descending");
     const auto offset = a.with_default<std::int64_t>("offset");
     const auto limit = a.required<std::int64_t>("limit");
     return with_db(ctx, [&](db::Connection& c) {
       // An offset of 50 with a limit of 25 asks for rows 51 to 75 of the sorted list, while the
       // total still counts the whole list.
       return to_ojson(load_item_page(c, search, include_inactive, sort, descending, offset, limit));
     });
   }},
  // The items of those ids, in the page form.
  {"get_inventory_items_by_ids", {required_arg("ids"), optional_arg("includeInactive", true)},
   [](CommandContext& ctx, const Args& a) {
     // The whole array is converted before the locks are taken, so one entry that is not an
     // integer refuses the command and no item is read.
     auto ids = a.required<std::vector<std::int64_t>>("ids");
     const bool include_inactive = a.with_default<bool>("includeInactive");
     return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_items_with_ids(c, ids, include_inactive)); });
   }},
  // The items of a kiosk filter ("shown" or "listed"), the whole list (kept in the answer cache under its
  // own key).
  {"list_kiosk_filtered_items", {required_arg("kiosk"), optional_arg("search"), optional_arg("includeInactive", true)},
   [](CommandContext& ctx, const Args& a) -> CommandAnswer {
     auto name = a.required<std::string>("kiosk");
     auto search = a.optional<std::string>("search");
     const bool include_inactive = a.with_default<bool>("includeInactive");
     // The name is turned into a filter before the locks are taken, so the body and the fallback
     // both work with the resolved value and neither reads the name again.
     const KioskItemFilter filter = kiosk_item_filter_named(name);
     // The filter's name is added after the common part, as in
     // "list_kiosk_filtered_items\n1\n-\nkiosk shown". Without it the "shown" and "listed" lists
     // would share one entry, and whichever was asked for first would answer for both.
     return item_list(ctx, answer_key("list_kiosk_filtered_items", include_inactive, search) + "\nkiosk " + name,
                      ItemList{[&](db::Connection& c, const std::string* only_ids) {
                                 return select_kiosk_filtered_items(c, filter, search, include_inactive, only_ids);
                               },
                               kItemsMatchingOrder},
                      [&](db::Connection& c) {
                        return to_ojson(list_kiosk_filtered_items(c, filter, search, include_inactive));
                      });
   }},
  // A page of a kiosk filter's items in the list's own order, with the count of the whole filtered list.
  {"page_kiosk_filtered_items",
   {required_arg("kiosk"), optional_arg("search"), optional_arg("includeInactive", true), optional_arg("offset", 0),
    required_arg("limit")},
   [](CommandContext& ctx, const Args& a) {
     auto name = a.required<std::string>("kiosk");
     auto search = a.optional<std::string>("search");
     const bool include_inactive = a.with_default<bool>("includeInactive");
     const auto offset = a.with_default<std::int64_t>("offset");
     const auto limit = a.required<std::int64_t>("limit");
     const KioskItemFilter filter = kiosk_item_filter_named(name);
     return with_db(ctx, [&](db::Connection& c) {
       // Takes the same filter, search and flag as the whole-list command above, so a page and the
       // full list are drawn from the same choice of items. A new condition on one has to be added
       // to the other.
       return to_ojson(load_kiosk_item_page(c, filter, search, include_inactive, std::nullopt, offset, limit));
     });
   }},
  {"create_inventory_item", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<InventoryItemInput>("input");
    // The answer is what add_inventory_item returns, not an echo of the input, so the caller
    // should take the item from it.
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(add_inventory_item(c, input)); });
  }},
  {"update_inventory_item", {required_arg("itemId"), required_arg("input")},
   [](CommandContext& ctx, const Args& a) {
     // The id travels beside the input, not within it, so the same InventoryItemInput serves both
     // creating and editing.
     auto item_id = a.required<std::int64_t>("itemId");
     auto input = a.required<InventoryItemInput>("input");
     return with_db(ctx, [&](db::Connection& c) { return to_ojson(edit_inventory_item(c, item_id, input)); });
   }},
  {"delete_inventory_item", {required_arg("itemId")}, [](CommandContext& ctx, const Args& a) {
    auto item_id = a.required<std::int64_t>("itemId");
    return with_db(ctx, [&](db::Connection& c) {
      // The call's outcome is not looked at: a failure reaches the caller only as an exception
      // leaving the body. The null answer therefore means that nothing was thrown, and carries no
      // item data.
      remove_inventory_item(c, item_id);
      return ojson(nullptr);
    });
  }},
  {"set_inventory_item_visibility",
   {required_arg("itemId"), required_arg("showOnKiosk"), required_arg("hideWhenOutOfStock")},
   [](CommandContext& ctx, const Args& a) {
     auto item_id = a.required<std::int64_t>("itemId");
     auto show_on_kiosk = a.required<bool>("showOnKiosk");
     auto hide_when_out_of_stock = a.required<bool>("hideWhenOutOfStock");
     return with_db(ctx, [&](db::Connection& c) {
       // Both flags are required and written together. A screen that changes one must send the
       // other's present value too, or it will overwrite it.
       set_item_kiosk_visibility(c, item_id, show_on_kiosk, hide_when_out_of_stock);
       return ojson(nullptr);
     });
   }},
  {"set_inventory_item_active", {required_arg("itemId"), required_arg("isActive")},
   [](CommandContext& ctx, const Args& a) {
     auto item_id = a.required<std::int64_t>("itemId");
     auto is_active = a.required<bool>("isActive");
     return with_db(ctx, [&](db::Connection& c) {
       // Takes the wanted state, not a toggle, so sending the same command twice asks for the same
       // result.
       set_item_active(c, item_id, is_active);
       return ojson(nullptr);
     });
   }},

  // ---- stock ----
  {"adjust_inventory_stock",
   {required_arg("itemId"), required_arg("movementType"), required_arg("quantity"), optional_arg("unitCost"),
    optional_arg("note")},
   [](CommandContext& ctx, const Args& a) {
     auto item_id = a.required<std::int64_t>("itemId");
     auto movement_type = a.required<std::string>("movementType");
     // The quantity is a double, so fractions such as 0.5 pass through this layer; which movement
     // types and quantities are accepted is decided in adjust_item_stock.
     auto quantity = a.required<double>("quantity");
     // Absent cost and note stay empty optionals, which keeps "no cost given" distinct from a cost
     // of 0.
     auto unit_cost = a.optional<double>("unitCost");
     auto note = a.optional<std::string>("note");
     return with_db(ctx, [&](db::Connection& c) {
       return to_ojson(adjust_item_stock(c, item_id, movement_type, quantity, unit_cost, note));
     });
   }},
  {"set_inventory_stock", {required_arg("itemId"), required_arg("newStockQty"), optional_arg("note")},
   [](CommandContext& ctx, const Args& a) {
     auto item_id = a.required<std::int64_t>("itemId");
     // This is the count itself, not a difference: with 12 on hand and 9 counted, the caller sends
     // 9, not -3.
     auto new_count = a.required<double>("newStockQty");
     auto note = a.optional<std::string>("note");
     return with_db(
         ctx, [&](db::Connection& c) { return to_ojson(set_item_stock_count(c, item_id, new_count, note)); });
   }},
  {"list_inventory_movements", {optional_arg("itemId"), optional_arg("limit", kDefaultMovementLimit)},
   [](CommandContext& ctx, const Args& a) {
     // An absent itemId is passed on as an empty optional, while an absent limit has already
     // become kDefaultMovementLimit. The default lives in the row's declaration, so changing it
     // there is enough.
     auto item_id = a.optional<std::int64_t>("itemId");
     const auto limit = a.with_default<std::int64_t>("limit");
     return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_stock_movements(c, item_id, limit)); });
   }},
  {"list_low_stock_alerts", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_low_stock_alerts(c)); });
  }},

  // ---- suppliers ----
  {"list_suppliers", {optional_arg("search")}, [](CommandContext& ctx, const Args& a) {
    auto search = a.optional<std::string>("search");
    // Suppliers are read from the database on each call; only the rows built on item_list use the
    // answer cache.
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(search_suppliers(c, search)); });
  }},
  {"create_supplier", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<SupplierInput>("input");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(add_supplier(c, input)); });
  }},
  {"update_supplier", {required_arg("supplierId"), required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto supplier_id = a.required<std::int64_t>("supplierId");
    auto input = a.required<SupplierInput>("input");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(edit_supplier(c, supplier_id, input)); });
  }},
  {"delete_supplier", {required_arg("supplierId")}, [](CommandContext& ctx, const Args& a) {
    auto supplier_id = a.required<std::int64_t>("supplierId");
    return with_db(ctx, [&](db::Connection& c) {
      // As with items, a refusal can only show itself as an exception; otherwise the answer is
      // null.
      remove_supplier(c, supplier_id);
      return ojson(nullptr);
    });
  }},

  // ---- received purchase orders ----
  {"create_received_purchase_order", {optional_arg("supplierId"), optional_arg("notes"), required_arg("lines")},
   [](CommandContext& ctx, const Args& a) {
     auto supplier_id = a.optional<std::int64_t>("supplierId");
     auto notes = a.optional<std::string>("notes");
     // All lines are converted before the order is received, so a malformed third line stops the
     // command before the first two have touched the stock. Supplier and notes may be missing and
     // then go on as empty optionals.
     auto lines = a.required<std::vector<PurchaseOrderLineInput>>("lines");
     return with_db(
         ctx, [&](db::Connection& c) { return to_ojson(receive_purchase_order(c, supplier_id, notes, lines)); });
   }},
  {"list_purchase_orders", {optional_arg("limit", kDefaultPurchaseOrderLimit)},
   [](CommandContext& ctx, const Args& a) {
     const auto limit = a.with_default<std::int64_t>("limit");
     return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_purchase_orders(c, limit)); });
   }},

  // ---- checkout and kiosk listings ----
  // The whole sellable list (kept in the answer cache).
  {"list_checkout_catalog", {optional_arg("search")}, [](CommandContext& ctx, const Args& a) -> CommandAnswer {
    auto search = a.optional<std::string>("search");
    // This list has no includeInactive argument, so the flag is fixed at false merely to keep the
    // key's shape: without a search the key is "list_checkout_catalog\n0\n-". If the command gains
    // an argument that changes its rows, that must go into the key as well.
    return item_list(ctx, answer_key("list_checkout_catalog", false, search),
                     ItemList{[&](db::Connection& c, const std::string* only_ids) {
                                return select_sellable_items(c, search, only_ids);
                              },
                              kCatalogOrder},
                     [&](db::Connection& c) { return to_ojson(list_sellable_items(c, search)); });
  }},
  // A page of the sellable list in the page form, searched (the category too) and narrowed to a shown
  // category.
  {"page_checkout_catalog",
   {optional_arg("search"), optional_arg("category"), optional_arg("offset", 0), required_arg("limit")},
   [](CommandContext& ctx, const Args& a) {
     auto search = a.optional<std::string>("search");
     auto category = a.optional<std::string>("category");
     const auto offset = a.with_default<std::int64_t>("offset");
     const auto limit = a.required<std::int64_t>("limit");
     // Checked before with_db, so a refused offset or limit never waits for the locks. The check
     // returns nothing that is used here; it stops the handler by throwing.
     check_item_page_bounds(offset, limit);
     return with_db(ctx, [&](db::Connection& c) {
       return to_ojson(page_sellable_items(c, search, category, offset, limit));
     });
   }},
  // The sellable items of those ids.
  {"get_checkout_items_by_ids", {required_arg("ids")}, [](CommandContext& ctx, const Args& a) {
    auto ids = a.required<std::vector<std::int64_t>>("ids");
    // Bounds the lookup before the locks are taken, so an oversized list of ids does not hold up
    // other commands.
    check_item_lookup_size(ids);
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(sellable_items_by_id(c, ids)); });
  }},
  // The shown categories of the sellable items, in the catalog's order.
  {"list_checkout_categories", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(sellable_item_categories(c)); });
  }},
  {"list_kiosk_catalog", {}, [](CommandContext& ctx, const Args&) {
    // With no search and no flag the bare command name is a sufficient key. It cannot meet a key
    // made by answer_key, since those have a line break after the name. The lambdas capture
    // nothing because the list depends on no argument, and this is the one list here that sets
    // ItemList's third member.
    return item_list(
        ctx, "list_kiosk_catalog",
        ItemList{[](db::Connection& c, const std::string* only_ids) { return select_kiosk_items(c, only_ids); },
                 kCatalogOrder, true},
        [](db::Connection& c) { return to_ojson(list_kiosk_items_gated(c)); });
  }},
};

}  // namespace

// A span owns nothing; it views kRows, which has static storage, so the view stays valid while the
// program runs. Other static initializers should not read the rows, as the order of initialization
// across source files is not fixed.
const CommandFamily kInventoryCommands = kRows;

}  // namespace korvane
