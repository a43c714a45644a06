// The service terminal commands: held orders, pickups, refunds, exchanges, cash movements and counts.
#include <thread>

#include "backend/database/sqlite.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using korvane::testing::query_int;
using korvane::testing::query_rows;

namespace {

// The exact text a stored item must have: no spaces, fields in record order, quantities and prices
// with a decimal point. The first draft test compares the database column with it, and others walk
// through it to get the 21 positions of the array form. Changing a key, its place or a number
// format here changes what those tests demand.
const char* kItemText =
    R"({"id":1,"name":"Latte","category":"Drinks","item_type":"product","sku":null,"barcode":null,)"
    R"("machine_part_id":null,"unit":"cup","allows_decimal":false,"stock_qty":5.0,"reorder_level":1.0,)"
    R"("cost_price":2.0,"price":12.0,"allergens":null,"details_json":null,"image_urls_json":null,)"
    R"("show_on_kiosk":true,"hide_when_out_of_stock":false,"is_active":true,"created_at":"a","updated_at":"b"})";

// json sorts its keys, so an item built here is sent in another order than kItemText. That the
// stored text matches kItemText again shows that the command writes the fields in its own order.
json item() { return json::parse(kItemText); }

// Leaves out four optional fields, modifier_name, image_urls_json, inventory_item_id and
// inventory_item_name, which are stored as null. The whole numbers matter as well: quantity is an
// integer and stays 1, while price_delta is a float and becomes 10.0.
json option() {
  return {{"id", 3}, {"modifier_id", 2}, {"modifier_kind", "addon"}, {"name", "Extra shot"}, {"quantity", 1},
          {"price_delta", 10}};
}

// selected_options has to be present even when it is empty, while modifiers_json and notes may be
// left out and become null.
json line() {
  return {{"item", item()}, {"quantity", 1}, {"unit_price", 25}, {"selected_options", json::array()}};
}

// The total of 12 does not follow from the lines: the one that line() builds is priced at 25.
// Drafts are accepted with it, so the command keeps the total it is sent and does not add up the
// lines. payment_reference and kiosk_session_id are optional and left out.
json draft_input(json lines = json::array()) {
  return {{"name", "Table 4"}, {"total", 12}, {"amount_paid", 0}, {"payment_method_code", "cash"},
          {"lines", std::move(lines)}};
}

// Takes base by value and returns the changed copy, so calls can be nested and a shared input
// stays as it was for the next case. A key that is not there yet is added.
json with(json base, const std::string& key, json value) {
  base[key] = std::move(value);
  return base;
}

json without(json base, const std::string& key) {
  base.erase(key);
  return base;
}

// Offers two views of a result. value turns it into json, whose sorted keys make == ignore field
// order; tests that pin field order and number format call ok and compare the dumped text. sql and
// count go past the commands, to set times or damage rows and to see how many were stored.
class ServiceTerminal : public korvane::testing::AppFixture {
 protected:
  json value(const std::string& name, const json& args = json::object()) { return to_value(ok(name, args)); }
  void sql(const std::string& statement) {
    db([&](db::Connection& c) { c.execute(statement); });
  }
  std::int64_t count(const std::string& table) {
    return db([&](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM " + table); });
  }
};

}  // namespace

// ---- held order drafts ----

TEST_F(ServiceTerminal, HeldDraftIsStoredAsCompactSnapshotsAndReadBack) {
  json l = line();
  l["item"]["unknown_key"] = "dropped";
  l["display_only"] = true;
  l["modifiers_json"] = R"({"groups":[{"id":2,"note":"a \"b\" \\c"}]})";
  l["selected_options"] = json::array({option()});
  json input = draft_input(json::array({l}));
  input["kiosk_session_id"] = "20261217-0001";
  input["extra"] = 1;

  ojson created = ok("create_held_order_draft", {{"input", input}});
  const std::string stored = rows("SELECT lines_json FROM held_order_drafts")[0][0];
  // Numbers are written by the type of their field: the line's quantity 1 becomes 1.0, the
  // option's quantity stays 1. Optional fields that were not sent appear as null and are not left
  // out.
  EXPECT_EQ(stored, std::string(R"([{"item":)") + kItemText +
                        R"(,"quantity":1.0,"unit_price":25.0,"modifiers_json":"{\"groups\":[{\"id\":2,\"note\":\"a \\\"b\\\" \\\\c\"}]}",)"
                        R"("selected_options":[{"id":3,"modifier_id":2,"modifier_name":null,"modifier_kind":"addon",)"
                        R"("name":"Extra shot","quantity":1,"price_delta":10.0,"image_urls_json":null,)"
                        R"("inventory_item_id":null,"inventory_item_name":null}],"notes":null}])");

  const std::string created_at = created["created_at"];
  // The returned lines repeat the stored text byte for byte, but as an array and not as a quoted
  // string. A new draft has created_at and updated_at equal, so one value serves for both.
  EXPECT_EQ(created.dump(), R"({"id":1,"name":"Table 4","total":12.0,"amount_paid":0.0,"payment_method_code":"cash",)"
                            R"("payment_reference":null,"kiosk_session_id":"20261217-0001","lines":)" +
                                stored + R"(,"created_at":")" + created_at + R"(","updated_at":")" + created_at +
                                R"("})");
  EXPECT_EQ(ok("get_held_order_draft", {{"draftId", 1}}).dump(), created.dump());
  EXPECT_EQ(ok("list_held_order_drafts").dump(), "[" + created.dump() + "]");
}

TEST_F(ServiceTerminal, HeldDraftForms) {
  // Array forms of the input, the line, the item and the option give the same record as objects.
  json item_array = json::array();
  // ojson keeps the order of the text, which is needed because array elements are matched to
  // fields by position. Parsing into json would sort the keys and put allergens where id belongs.
  for (const auto& v : ojson::parse(kItemText)) item_array.push_back(to_value(v));
  json option_array = {3, 2, nullptr, "addon", "Extra shot", 1, 10, nullptr, nullptr, nullptr};
  json line_array = {item_array, 1, 25, nullptr, json::array({option_array}), nullptr};
  // Optional fields need a null as placeholder in the array forms, since leaving one out would
  // shift the elements after it. json::array around a single element keeps it a list; plain braces
  // around one json value can be read as that value itself.
  json input_array = {"Table 4", 12, 0, "cash", nullptr, nullptr, json::array({line_array})};
  json from_arrays = value("create_held_order_draft", {{"input", input_array}});

  json l = line();
  l["selected_options"] = json::array({option()});
  json from_objects = value("create_held_order_draft", {{"input", draft_input(json::array({l}))}});
  EXPECT_EQ(from_arrays["lines"], from_objects["lines"]);

  json empty = value("create_held_order_draft", {{"input", with(draft_input(), "payment_reference", "")}});
  EXPECT_EQ(empty["lines"], json::array());
  EXPECT_EQ(empty["payment_reference"], "");
  EXPECT_EQ(rows("SELECT lines_json, payment_reference, kiosk_session_id FROM held_order_drafts WHERE id = 3"),
            json::parse(R"([["[]","",null]])"));
}

TEST_F(ServiceTerminal, HeldDraftListOrderGetAndDelete) {
  EXPECT_EQ(value("list_held_order_drafts"), json::array());
  for (int i = 0; i < 3; ++i) ok("create_held_order_draft", {{"input", with(draft_input(), "name", "d" + std::to_string(i))}});
  // Drafts made in quick succession can share a second, so the times are fixed here. Ids 1 and 2
  // tie and id 3 is an hour older: latest change first, then the larger id, gives d1, d0, d2.
  sql("UPDATE held_order_drafts SET updated_at = '2026-01-01 10:00:00'");
  sql("UPDATE held_order_drafts SET updated_at = '2026-01-01 09:00:00' WHERE id = 3");
  json names = json::array();
  for (const auto& d : value("list_held_order_drafts")) names.push_back(d["name"]);
  EXPECT_EQ(names, json({"d1", "d0", "d2"}));

  // An unknown id reads as null and is deleted without an error, so repeating a delete succeeds
  // too. Two of the three drafts remain at the end.
  EXPECT_EQ(value("get_held_order_draft", {{"draftId", 99}}), nullptr);
  EXPECT_EQ(value("delete_held_order_draft", {{"draftId", 2}}), nullptr);
  EXPECT_EQ(value("delete_held_order_draft", {{"draftId", 2}}), nullptr);
  EXPECT_EQ(value("delete_held_order_draft", {{"draftId", 99}}), nullptr);
  EXPECT_EQ(count("held_order_drafts"), 2);
}

TEST_F(ServiceTerminal, DamagedStoredLinesFailTheReads) {
  ok("create_held_order_draft", {{"input", draft_input()}});
  // Each case is an SQL expression, so that a blob or invalid text can be put in the column. Index
  // 7 is the place of lines_json in the record, counted from zero; columns in the messages count
  // from one, so the stray x in [] x is at 4. The blob is refused for its type although its bytes
  // spell an empty array. E2 opens a three-byte character: cut off at the end of the text it is
  // incomplete, followed by 41 it is invalid.
  struct Case {
    std::string lines_sql;
    std::string expected;
  } cases[] = {
      {"'abc'", "Conversion error from type Text at index: 7, expected value at line 1 column 1"},
      {"''", "Conversion error from type Text at index: 7, EOF while parsing a value at line 1 column 0"},
      {"'[] x'", "Conversion error from type Text at index: 7, trailing characters at line 1 column 4"},
      {"'[{\"quantity\":1}]'", "Conversion error from type Text at index: 7, missing field `item` at line 1 column 15"},
      {"X'5B5D'", "Invalid column type Blob at index: 7, name: lines_json"},
      // Text that is no UTF-8 is refused before it is read as JSON.
      {"CAST(X'5B2261FF225D' AS TEXT)", "Conversion error from type Text at index: 7, invalid utf-8 sequence of 1 bytes from index 3"},
      {"CAST(X'5B22E282' AS TEXT)", "Conversion error from type Text at index: 7, incomplete utf-8 byte sequence from index 2"},
      {"CAST(X'5B22E2412D' AS TEXT)", "Conversion error from type Text at index: 7, invalid utf-8 sequence of 1 bytes from index 2"},
  };
  for (const auto& c : cases) {
    sql("UPDATE held_order_drafts SET lines_json = " + c.lines_sql);
    EXPECT_EQ(err("list_held_order_drafts"), c.expected);
    EXPECT_EQ(err("get_held_order_draft", {{"draftId", 1}}), c.expected);
  }
  // Deleting does not parse the lines, so a draft that can no longer be read can still be removed,
  // and the list works again once it is gone.
  EXPECT_EQ(value("delete_held_order_draft", {{"draftId", 1}}), nullptr);
  EXPECT_EQ(value("list_held_order_drafts"), json::array());
}

TEST_F(ServiceTerminal, HeldDraftArgumentErrors) {
  const std::string create = "invalid args `input` for command `create_held_order_draft`: ";
  // These helpers place one faulty part inside a draft that is otherwise valid, so the error comes
  // from that part. The prefix is the same at each depth: it names the argument input, not the
  // nested field.
  auto create_err = [&](const json& input) { return err("create_held_order_draft", {{"input", input}}); };
  auto with_line = [&](const json& l) { return draft_input(json::array({l})); };
  auto with_item = [&](const json& it) { return with_line(with(line(), "item", it)); };
  auto with_option = [&](const json& o) { return with_line(with(line(), "selected_options", json::array({o}))); };

  json item_array = json::array();
  for (const auto& v : ojson::parse(kItemText)) item_array.push_back(to_value(v));
  // 22 and 20 elements, one on either side of the 21 fields. Too few is reported with the expected
  // number, too many just with the actual length and a request for fewer.
  json long_item = item_array;
  long_item.push_back(1);
  json short_item = item_array;
  short_item.erase(short_item.end() - 1);

  // When several things are wrong, the first one found is reported. Missing fields go in record
  // order: without lines and name, name is reported. Wrong types go in the order of the sent keys,
  // which json sorts: allergens 5 comes before price "12" although the record has price first.
  // 9223372036854775808 is one above the i64 maximum, so it is a wrong value and not a wrong type.
  struct Case {
    json input;
    std::string expected;
  } cases[] = {
      {without(draft_input(), "lines"), "missing field `lines`"},
      {without(without(draft_input(), "lines"), "name"), "missing field `name`"},
      {with(with(draft_input(), "name", 5), "total", "12"), "invalid type: integer `5`, expected a string"},
      {with(draft_input(), "total", "12"), "invalid type: string \"12\", expected f64"},
      {"draft", "invalid type: string \"draft\", expected struct HeldOrderDraftInput"},
      {json({"n", 1, 0, "cash", nullptr, nullptr}), "invalid length 6, expected struct HeldOrderDraftInput with 7 elements"},
      {json({"n", 1, 0, "cash", nullptr, nullptr, json::array(), 1}), "invalid length 8, expected fewer elements in array"},
      // lines
      {with_line(json({item(), 1, 25, nullptr, json::array()})),
       "invalid length 5, expected struct HeldOrderDraftLineSnapshot with 6 elements"},
      {with_line(json({item(), 1, 25, nullptr, json::array(), nullptr, 1})),
       "invalid length 7, expected fewer elements in array"},
      {with_line(with(line(), "quantity", "1")), "invalid type: string \"1\", expected f64"},
      {with_line(with(line(), "notes", 5)), "invalid type: integer `5`, expected a string"},
      {with_line(with(line(), "selected_options", json::object())), "invalid type: map, expected a sequence"},
      {with_line(without(line(), "selected_options")), "missing field `selected_options`"},
      {with_line(5), "invalid type: integer `5`, expected struct HeldOrderDraftLineSnapshot"},
      // the item
      {with_item(json::object()), "missing field `id`"},
      {with_item(nullptr), "invalid type: null, expected struct InventoryItem"},
      {with_item(with(item(), "allows_decimal", 1)), "invalid type: integer `1`, expected a boolean"},
      {with_item(with(item(), "id", 7.0)), "invalid type: floating point `7.0`, expected i64"},
      {with_item(with(item(), "id", 9223372036854775808ULL)),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {with_item(with(item(), "image_urls_json", json::array())), "invalid type: sequence, expected a string"},
      {with_item(with(item(), "name", nullptr)), "invalid type: null, expected a string"},
      {with_item(with(without(item(), "stock_qty"), "stockQty", 5)), "missing field `stock_qty`"},
      {with_item(with(with(item(), "allergens", 5), "price", "12")), "invalid type: integer `5`, expected a string"},
      {with_item(short_item), "invalid length 20, expected struct InventoryItem with 21 elements"},
      {with_item(json::array()), "invalid length 0, expected struct InventoryItem with 21 elements"},
      {with_item(long_item), "invalid length 22, expected fewer elements in array"},
      // a selected option
      {with_option(without(option(), "quantity")), "missing field `quantity`"},
      {with_option(without(without(option(), "modifier_kind"), "price_delta")), "missing field `modifier_kind`"},
      {with_option(with(option(), "quantity", 2.0)), "invalid type: floating point `2.0`, expected i64"},
      {with_option(with(option(), "quantity", 1.5)), "invalid type: floating point `1.5`, expected i64"},
      {with_option(with(option(), "inventory_item_id", "12")), "invalid type: string \"12\", expected i64"},
      {with_option(with(option(), "modifier_kind", nullptr)), "invalid type: null, expected a string"},
      {with_option(json({3, 2, nullptr, "addon", "x", 1, 10, nullptr, nullptr})),
       "invalid length 9, expected struct ServiceSelectedOption with 10 elements"},
      {with_option(json({3, 2, nullptr, "addon", "x", 1, 10, nullptr, nullptr, nullptr, 1})),
       "invalid length 11, expected fewer elements in array"},
      {with_option(true), "invalid type: boolean `true`, expected struct ServiceSelectedOption"},
  };
  for (const auto& c : cases) EXPECT_EQ(create_err(c.input), create + c.expected) << c.input.dump();
  EXPECT_EQ(count("held_order_drafts"), 0);

  EXPECT_EQ(err("get_held_order_draft"), "invalid args `draftId` for command `get_held_order_draft`: command "
                                         "get_held_order_draft missing required key draftId");
  EXPECT_EQ(err("get_held_order_draft", {{"draftId", "5"}}),
            "invalid args `draftId` for command `get_held_order_draft`: invalid type: string \"5\", expected i64");
  EXPECT_EQ(err("delete_held_order_draft", {{"draftId", 5.5}}), "invalid args `draftId` for command "
                                                                "`delete_held_order_draft`: invalid type: floating "
                                                                "point `5.5`, expected i64");
  EXPECT_EQ(err("create_held_order_draft"), create + "command create_held_order_draft missing required key input");
}

// ---- pickup orders ----

TEST_F(ServiceTerminal, PickupOrdersAreStoredAsSent) {
  // Sends just the two required fields. An empty reference is accepted and stored; the command
  // adds the status waiting itself, and a new order has both timestamps equal.
  json minimal = value("create_pickup_order", {{"input", {{"customer_name", " Ana "}, {"reference_no", ""}}}});
  EXPECT_EQ(minimal["status"], "waiting");
  EXPECT_EQ(minimal["customer_name"], " Ana ");
  EXPECT_EQ(minimal["reference_no"], "");
  EXPECT_EQ(minimal["created_at"], minimal["updated_at"]);
  for (const char* k : {"contact_number", "pickup_time", "notes", "items_summary"}) EXPECT_EQ(minimal[k], nullptr);

  ojson from_array = ok("create_pickup_order", {{"input", {"Ben", "R-2", "0917", "5 pm", "", "2 lattes"}}});
  // The record has status between pickup_time and notes, which the six-element input does not
  // contain, so input and output positions differ from there on.
  EXPECT_EQ(from_array.dump(), R"({"id":2,"customer_name":"Ben","reference_no":"R-2","contact_number":"0917",)"
                               R"("pickup_time":"5 pm","status":"waiting","notes":"","items_summary":"2 lattes",)"
                               R"("created_at":")" + from_array["created_at"].get<std::string>() +
                                   R"(","updated_at":")" + from_array["updated_at"].get<std::string>() + R"("})");

  const std::string prefix = "invalid args `input` for command `create_pickup_order`: ";
  EXPECT_EQ(err("create_pickup_order", {{"input", {"Ben", "R-2", nullptr, nullptr, nullptr}}}),
            prefix + "invalid length 5, expected struct PickupOrderInput with 6 elements");
  EXPECT_EQ(err("create_pickup_order", {{"input", json::object()}}), prefix + "missing field `customer_name`");
  EXPECT_EQ(err("create_pickup_order", {{"input", {{"customer_name", "A"}, {"reference_no", "R"}, {"notes", 1}}}}),
            prefix + "invalid type: integer `1`, expected a string");
  EXPECT_EQ(err("create_pickup_order", {{"input", 3}}),
            prefix + "invalid type: integer `3`, expected struct PickupOrderInput");
  EXPECT_EQ(count("pickup_orders"), 2);
}

TEST_F(ServiceTerminal, PickupListOrderAndLimits) {
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    ok("create_pickup_order", {{"input", {{"customer_name", name}, {"reference_no", name}}}});
  }
  // Each row gets its own status and time so that the ranking shows: waiting, ready, picked_up,
  // cancelled, and within one status the latest change first. C is older than B but stands before
  // it, and E changed last of these yet ends the list. That gives D, A, C, B, E.
  sql("UPDATE pickup_orders SET status = 'waiting', updated_at = '2026-01-01 10:00:00' WHERE customer_name = 'A'");
  sql("UPDATE pickup_orders SET status = 'picked_up', updated_at = '2026-01-01 11:00:00' WHERE customer_name = 'B'");
  sql("UPDATE pickup_orders SET status = 'ready', updated_at = '2026-01-01 09:00:00' WHERE customer_name = 'C'");
  sql("UPDATE pickup_orders SET status = 'waiting', updated_at = '2026-01-01 10:30:00' WHERE customer_name = 'D'");
  sql("UPDATE pickup_orders SET status = 'cancelled', updated_at = '2026-01-01 12:00:00' WHERE customer_name = 'E'");
  auto names = [&](const json& args) {
    std::string out;
    for (const auto& p : value("list_pickup_orders", args)) out += p["customer_name"].get<std::string>();
    return out;
  };
  EXPECT_EQ(names(json::object()), "DACBE");
  EXPECT_EQ(names({{"limit", nullptr}}), "DACBE");
  EXPECT_EQ(names({{"limit", 2}}), "DA");
  // Zero gives an empty list and a negative number means no limit, as in SQLite's own LIMIT. Null
  // and a missing limit use a default that leaves room for these five rows.
  EXPECT_EQ(names({{"limit", 0}}), "");
  EXPECT_EQ(names({{"limit", -1}}), "DACBE");

  // Same status and second: the larger id first. Setting a status again refreshes the time of change.
  sql("UPDATE pickup_orders SET updated_at = '2026-01-01 10:00:00' WHERE customer_name IN ('A', 'D')");
  EXPECT_EQ(names(json::object()), "DACBE");
  // A is waiting already, so the status stays and updated_at alone changes. It moves to the
  // current time, later than the fixed times above, which lifts A over D although D has the larger
  // id.
  ok("update_pickup_order_status", {{"orderId", 1}, {"status", "waiting"}});
  EXPECT_EQ(names(json::object()), "ADCBE");

  EXPECT_EQ(err("list_pickup_orders", {{"limit", 1.5}}),
            "invalid args `limit` for command `list_pickup_orders`: invalid type: floating point `1.5`, expected i64");
}

TEST_F(ServiceTerminal, PickupStatusNormalisation) {
  ok("create_pickup_order", {{"input", {{"customer_name", "A"}, {"reference_no", "R"}}}});
  // The text is trimmed and lower-cased, then compared with the known states; what does not match
  // becomes waiting and is not an error. Trimming covers Unicode spaces such as U+00A0 and U+3000,
  // but an accented É does not pass for e. The last literal is split because a hex escape takes in
  // the hex digits that follow it, and A and D are such digits.
  struct Case {
    std::string sent;
    std::string stored;
  } cases[] = {
      {"ready", "ready"},         {" Ready ", "ready"},     {"READY", "ready"},
      {"Picked_Up", "picked_up"}, {"\tpicked_up\n", "picked_up"}, {"ready", "ready"},
      {"picked up", "waiting"},   {"picked-up", "waiting"}, {"done", "waiting"},
      {"", "waiting"},            {"\xC2\xA0ready\xE3\x80\x80", "ready"}, {"R\xC3\x89" "ADY", "waiting"},
  };
  // The same order goes through the cases in turn, including from picked_up back to ready, so the
  // command does not restrict which status may follow which.
  for (const auto& c : cases) {
    json order = value("update_pickup_order_status", {{"orderId", 1}, {"status", c.sent}});
    EXPECT_EQ(order["status"], c.stored) << c.sent;
  }
  // An unknown id is an error here because the command returns the changed row, while
  // get_held_order_draft answers null.
  EXPECT_EQ(err("update_pickup_order_status", {{"orderId", 42}, {"status", "ready"}}), "Query returned no rows");
  EXPECT_EQ(err("update_pickup_order_status", {{"orderId", 1}}),
            "invalid args `status` for command `update_pickup_order_status`: command update_pickup_order_status "
            "missing required key status");
}

// ---- refund and exchange requests ----

TEST_F(ServiceTerminal, RefundIsRecordedOncePerSale) {
  json first = value("create_refund_request",
                     {{"input", {{"transaction_id", 7}, {"reference", " S-7 "}, {"refund_amount", 25}, {"reason", "Cold"}}}});
  EXPECT_EQ(first["status"], "refunded");
  EXPECT_EQ(first["refund_amount"], 25.0);
  EXPECT_EQ(first["notes"], nullptr);
  EXPECT_EQ(first["reference"], " S-7 ");

  // The second request succeeds and returns the first record unchanged: 25 stays and 99.5 is
  // discarded. A caller that needs to know whether its own values were taken has to compare the
  // result with what it sent.
  json again = value("create_refund_request", {{"input", {7, "S-7b", 99.5, "Other", "note"}}});
  EXPECT_EQ(again, first);
  EXPECT_EQ(count("refund_requests"), 1);

  // Other sales, any number, and a sale that already has an exchange.
  ok("create_exchange_request", {{"input", {{"transaction_id", 8}, {"reference", "S-8"}, {"exchange_value", 5}, {"reason", "r"}}}});
  // Sale 8 shows that an exchange does not block a refund. The numbers 0 and -3 and the negative
  // amount are accepted as well, so the command stores them without looking for a matching sale.
  for (int id : {8, 0, -3}) {
    json r = value("create_refund_request",
                   {{"input", {{"transaction_id", id}, {"reference", "x"}, {"refund_amount", -1}, {"reason", ""}, {"notes", ""}}}});
    EXPECT_EQ(r["transaction_id"], id);
    EXPECT_EQ(r["notes"], "");
  }
  EXPECT_EQ(ok("list_refund_requests", {{"limit", 2}}).dump(),
            "[" + ok("list_refund_requests", {{"limit", -1}})[0].dump() + "," +
                ok("list_refund_requests", {{"limit", -1}})[1].dump() + "]");
  EXPECT_EQ(value("list_refund_requests").size(), 4u);
  EXPECT_EQ(value("list_refund_requests", {{"limit", 0}}), json::array());
  EXPECT_EQ(value("list_refund_requests", {{"limit", 3}})[0]["transaction_id"], -3);

  const std::string prefix = "invalid args `input` for command `create_refund_request`: ";
  struct Case {
    json input;
    std::string expected;
  } cases[] = {
      {{{"transaction_id", 12.5}, {"reference", "r"}, {"refund_amount", 1}, {"reason", "r"}},
       "invalid type: floating point `12.5`, expected i64"},
      {{{"transaction_id", 12.0}, {"reference", "r"}, {"refund_amount", 1}, {"reason", "r"}},
       "invalid type: floating point `12.0`, expected i64"},
      {{{"transaction_id", "12"}, {"reference", "r"}, {"refund_amount", 1}, {"reason", "r"}},
       "invalid type: string \"12\", expected i64"},
      {{{"transaction_id", 12}, {"reference", "r"}, {"refund_amount", "1"}, {"reason", "r"}},
       "invalid type: string \"1\", expected f64"},
      {{{"reference", "r"}}, "missing field `transaction_id`"},
      {json({12, "r", 1, "r"}), "invalid length 4, expected struct RefundRequestInput with 5 elements"},
      {json({12, "r", 1, "r", nullptr, 1}), "invalid length 6, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("create_refund_request", {{"input", c.input}}), prefix + c.expected);
  EXPECT_EQ(count("refund_requests"), 4);
}

TEST_F(ServiceTerminal, SimultaneousRefundsForOneSaleStoreOneRow) {
  // Each thread writes to its own element of a vector that was sized beforehand, so results needs
  // no lock. i is captured by value because the loop changes it. The amounts run from 0 to 7, so a
  // reply built from a thread's own input and not from the stored row would differ from the
  // others.
  std::vector<CommandResult> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      results[i] = run_command(ctx_, "create_refund_request",
                               {{"input", {42, "S-42", static_cast<double>(i), "r", nullptr}}});
    });
  }
  // The joins have to come before results is read; they also make the threads' writes visible
  // here. Which amount wins is open, so the replies are compared with each other and not with a
  // fixed record.
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value.dump(), results[0].value.dump());
  }
  EXPECT_EQ(count("refund_requests"), 1);
}

TEST_F(ServiceTerminal, ExchangeIsRecordedOncePerNamedSale) {
  json a = value("create_exchange_request", {{"input", {{"reference", "S-1"}, {"exchange_value", 0}, {"reason", "size"}}}});
  // A missing key and a null mean the same: no sale is named. Without a sale there is nothing to
  // match on, so two equal requests give two rows.
  json b = value("create_exchange_request", {{"input", {nullptr, "S-1", 0, "size", nullptr}}});
  EXPECT_EQ(a["transaction_id"], nullptr);
  EXPECT_EQ(b["transaction_id"], nullptr);
  EXPECT_NE(a["id"], b["id"]);
  EXPECT_EQ(a["status"], "exchanged");

  // A sale with a refund can still get its exchange, and only one.
  ok("create_refund_request", {{"input", {9, "S-9", 10, "r", nullptr}}});
  json first = value("create_exchange_request", {{"input", {9, "S-9", 10, "colour", "n"}}});
  json again = value("create_exchange_request", {{"input", {9, "S-9", 99, "other", nullptr}}});
  EXPECT_EQ(again, first);
  EXPECT_EQ(first["exchange_value"], 10.0);
  // Two rows without a sale and one for sale 9: the repeated request with the value 99 returned
  // the first record and added nothing.
  EXPECT_EQ(count("exchange_requests"), 3);

  std::vector<std::int64_t> ids;
  for (const auto& r : value("list_exchange_requests", {{"limit", -1}})) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ(value("list_exchange_requests", {{"limit", 0}}), json::array());

  const std::string prefix = "invalid args `input` for command `create_exchange_request`: ";
  EXPECT_EQ(err("create_exchange_request", {{"input", {{"transaction_id", 1}}}}), prefix + "missing field `reference`");
  EXPECT_EQ(err("create_exchange_request", {{"input", {nullptr, "S", 1, "r"}}}),
            prefix + "invalid length 4, expected struct ExchangeRequestInput with 5 elements");
  EXPECT_EQ(err("create_exchange_request",
                {{"input", {{"transaction_id", 1.0}, {"reference", "S"}, {"exchange_value", 1}, {"reason", "r"}}}}),
            prefix + "invalid type: floating point `1.0`, expected i64");
}

// ---- cash drawer ----

TEST_F(ServiceTerminal, CashMovementTypes) {
  // The text is trimmed, Unicode spaces included, and compared without regard to case, as for
  // pickup statuses. The difference is in what follows: an unknown pickup status becomes waiting,
  // but a movement of an unknown type is refused and stores nothing.
  struct Case {
    std::string sent;
    std::string stored;  // empty: refused
  } cases[] = {
      {"pay_in", "pay_in"},     {"PAY_IN", "pay_in"},     {"Pay_In", "pay_in"},
      {" pay_in\t", "pay_in"},  {"\npay_in\r\n", "pay_in"}, {"\xE2\x80\x83pay_in\xC2\xA0", "pay_in"},
      {"pay_out", "pay_out"},   {" PAY_OUT ", "pay_out"},
      {"payin", ""},            {"pay in", ""},           {"pay-in", ""},
      {"pay_ins", ""},          {"", ""},                 {"   ", ""},
      {"refund", ""},           {"p\xC3\x84Y_IN", ""},
  };
  // Counts the accepted movements, which also gives the id to expect next. Eight of the sixteen
  // cases are accepted, so the table holds eight rows at the end.
  std::int64_t stored = 0;
  for (const auto& c : cases) {
    json args = {{"input", {{"movement_type", c.sent}, {"amount", 500}, {"reason", " float "}}}};
    if (c.stored.empty()) {
      EXPECT_EQ(err("create_cash_movement", args), "Movement type must be pay_in or pay_out.") << c.sent;
    } else {
      ojson m = ok("create_cash_movement", args);
      ++stored;
      EXPECT_EQ(m.dump(), R"({"id":)" + std::to_string(stored) + R"(,"movement_type":")" + c.stored +
                              R"(","amount":500.0,"reason":" float ","notes":null,"created_at":")" +
                              m["created_at"].get<std::string>() + R"("})");
    }
  }
  EXPECT_EQ(count("cash_movements"), stored);
}

TEST_F(ServiceTerminal, CashMovementsStoredAsSentAndListed) {
  json m = value("create_cash_movement", {{"input", {"pay_in", 200, "", ""}}});
  EXPECT_EQ(m["notes"], "");
  EXPECT_EQ(m["reason"], "");
  // The amount may be zero or negative: -5.25 keeps its sign beside pay_out, so the direction is
  // held in movement_type and not worked into the amount. A null in notes is the same as leaving
  // it out.
  m = value("create_cash_movement", {{"input", {{"movement_type", "pay_out"}, {"amount", -5.25}, {"reason", "r"}, {"notes", nullptr}}}});
  EXPECT_EQ(m["amount"], -5.25);
  EXPECT_EQ(m["notes"], nullptr);
  ok("create_cash_movement", {{"input", {"pay_out", 0, "r", nullptr}}});

  std::vector<std::int64_t> ids;
  for (const auto& r : value("list_cash_movements")) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ(value("list_cash_movements", {{"limit", 1}}).size(), 1u);
  EXPECT_EQ(value("list_cash_movements", {{"limit", 0}}), json::array());
  EXPECT_EQ(value("list_cash_movements", {{"limit", -1}}).size(), 3u);

  const std::string prefix = "invalid args `input` for command `create_cash_movement`: ";
  EXPECT_EQ(err("create_cash_movement", {{"input", {{"movement_type", "pay_in"}, {"amount", 1}}}}),
            prefix + "missing field `reason`");
  EXPECT_EQ(err("create_cash_movement", {{"input", {"pay_in", 200, "r"}}}),
            prefix + "invalid length 3, expected struct CashMovementInput with 4 elements");
  EXPECT_EQ(err("create_cash_movement", {{"input", {{"movement_type", 1}, {"amount", 1}, {"reason", "r"}}}}),
            prefix + "invalid type: integer `1`, expected a string");
  EXPECT_EQ(err("list_cash_movements", {{"limit", "5"}}),
            "invalid args `limit` for command `list_cash_movements`: invalid type: string \"5\", expected i64");
  EXPECT_EQ(count("cash_movements"), 3);
}

TEST_F(ServiceTerminal, CashCountsKeepTheirBreakdown) {
  // The variance of 7 does not match 1480 - 1500 = -20, and the pieces add up to 2059.75, not
  // 1480. The command stores the figures it is given and derives none of them. The three entries
  // mix an object with an extra key, the array form and an object with its keys the other way
  // round.
  json input = {{"expected_amount", 1500}, {"actual_amount", 1480}, {"variance_amount", 7},
                {"notes", ""},             {"date_range_start", "2026-12-01"},
                {"breakdown", {{{"value", 1000}, {"count", 2}, {"extra", 1}}, {20, 3}, {{"count", -1}, {"value", 0.25}}}}};
  ojson created = ok("create_cash_count", {{"input", input}});
  // The three forms end as the same kind of object, value before count, with value as a float and
  // count as an integer.
  EXPECT_EQ(rows("SELECT breakdown_json FROM cash_counts")[0][0],
            R"([{"value":1000.0,"count":2},{"value":20.0,"count":3},{"value":0.25,"count":-1}])");
  EXPECT_EQ(created.dump(), R"({"id":1,"expected_amount":1500.0,"actual_amount":1480.0,"variance_amount":7.0,)"
                            R"("notes":"","date_range_start":"2026-12-01","date_range_end":null,"breakdown":)"
                            R"([{"value":1000.0,"count":2},{"value":20.0,"count":3},{"value":0.25,"count":-1}],)"
                            R"("created_at":")" + created["created_at"].get<std::string>() + R"("})");

  json from_array = value("create_cash_count", {{"input", {1500, 1480, -20, nullptr, nullptr, nullptr, json::array()}}});
  EXPECT_EQ(from_array["breakdown"], json::array());
  EXPECT_EQ(rows("SELECT breakdown_json FROM cash_counts WHERE id = 2")[0][0], "[]");

  std::vector<std::int64_t> ids;
  for (const auto& r : value("list_cash_counts", {{"limit", nullptr}})) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(ok("list_cash_counts", {{"limit", -1}})[1].dump(), created.dump());
  EXPECT_EQ(value("list_cash_counts", {{"limit", 0}}), json::array());

  const std::string prefix = "invalid args `input` for command `create_cash_count`: ";
  // count has to be sent as an integer: 1e3 is a floating-point number and is refused although it
  // is whole. A null breakdown is refused as well, unlike null notes or dates; an empty list is
  // the way to send none.
  struct Case {
    json input;
    std::string expected;
  } cases[] = {
      {{1500, 1480, -20, nullptr, nullptr, nullptr}, "invalid length 6, expected struct CashCountInput with 7 elements"},
      {with(input, "breakdown", json::array({{{"value", 1}, {"count", 2.5}}})),
       "invalid type: floating point `2.5`, expected i64"},
      {with(input, "breakdown", json::array({{{"value", 1}, {"count", 1e3}}})),
       "invalid type: floating point `1000.0`, expected i64"},
      {with(input, "breakdown", nullptr), "invalid type: null, expected a sequence"},
      {without(input, "breakdown"), "missing field `breakdown`"},
      {with(input, "breakdown", json::array({json::array({1})})),
       "invalid length 1, expected struct CashCountBreakdownEntry with 2 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("create_cash_count", {{"input", c.input}}), prefix + c.expected);
  EXPECT_EQ(count("cash_counts"), 2);
}

TEST_F(ServiceTerminal, DamagedBreakdownFailsOnlyListsThatReachIt) {
  ok("create_cash_count", {{"input", {1, 1, 0, nullptr, nullptr, nullptr, json::array()}}});
  ok("create_cash_count", {{"input", {2, 2, 0, nullptr, nullptr, nullptr, json::array()}}});
  // Removes count from the older row's breakdown; the message points at column 17, the closing
  // brace where the field is found missing. The default list reads both rows and fails as a whole,
  // while a limit of 1 stops at the newer row and the damaged text is not parsed.
  sql(R"(UPDATE cash_counts SET breakdown_json = '[{"value":1000.0}]' WHERE id = 1)");
  EXPECT_EQ(err("list_cash_counts"),
            "Conversion error from type Text at index: 7, missing field `count` at line 1 column 17");
  EXPECT_EQ(value("list_cash_counts", {{"limit", 1}}).size(), 1u);
}

// The drawer figures of a range are summed over every row of the range by Manila calendar day, not
// over a page of recent rows: 1,000 cash sales fall on one Manila day, spread over its 24 hours.
TEST_F(ServiceTerminal, CashPeriodTotalsSumEveryRowOfTheManilaDays) {
  // Rows are inserted directly because the test has to choose created_at. Times without a zone are
  // UTC and Manila is eight hours ahead, so a Manila day starts at 16:00 UTC of the day before.
  // The last generated sale lies 999 * 86 = 85,914 seconds after that start and the last generated
  // movement 299 * 288 = 86,112, both within the 86,400 seconds of the day.
  db([](db::Connection& c) {
    c.execute(
        // 1,000 cash sales of 1.25 from 2026-03-10 00:00:00 to 23:58:33 Manila time (16:00 UTC the day before on).
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid, change_amount, "
        "created_at) "
        "SELECT 'S-' || i, 1.25, 1.25, 'cash', 2, 0.75, datetime('2026-03-09 16:00:00', '+' || (i * 86) || ' seconds') "
        "FROM n;"
        "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid, created_at) VALUES "
        "('EDGE-END', 7, 7.005, ' CASH', 7, '2026-03-10 15:59:59'),"       // Manila 23:59:59 of the 10th; not plain cash
        "('UPPER', 3, 3.10, 'CASH', 3.10, '2026-03-10 15:59:59'),"            // Manila 23:59:59 of the 10th
        "('BEFORE', 50, 50, 'cash', 50, '2026-03-09 15:59:59'),"           // Manila 23:59:59 of the 9th
        "('AFTER', 60, 60, 'cash', 60, '2026-03-10 16:00:00'),"            // Manila 00:00 of the 11th
        "('ZONED', 9, 9, 'cash', 9, '2026-03-11T07:30:00+08:00'),"         // its own zone: the 11th
        "('GCASH', 80, 80, 'gcash', 80, '2026-03-10 04:00:00');"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
        "INSERT INTO cash_movements (movement_type, amount, reason, created_at) "
        "SELECT CASE WHEN i % 3 = 0 THEN 'pay_out' ELSE 'pay_in' END, 0.1, 'r', "
        "datetime('2026-03-09 16:00:00', '+' || (i * 288) || ' seconds') FROM n;"
        "INSERT INTO cash_movements (movement_type, amount, reason, created_at) VALUES "
        "('pay_in', 500, 'float', '2026-03-10 16:00:00');");
  });
  struct Case {
    json start, end;
    const char* expected;
  };
  // For the main day, 1,000 * 1.25 + 3.10 = 1253.10 over 1,001 sales; the method with a space
  // before CASH does not count. Of 300 movements of 0.1 each, 100 are pay-outs, giving 10 out and
  // 20 in, so 1253.10 + 20 - 10 = 1263.10. The next day has 60 + 9 from sales and the 500 float. A
  // missing start or end leaves that side of the range open.
  const std::vector<Case> cases = {
      {"2026-03-10", "2026-03-10",
       R"({"cash_sales_total":1253.1,"cash_sales_count":1001,"pay_in_total":20.0,"pay_out_total":10.0,)"
       R"("cash_refunds_total":0.0,"exchange_cash_total":0.0,"expected_cash":1263.1})"},
      {"2026-03-11", "2026-03-11",
       R"({"cash_sales_total":69.0,"cash_sales_count":2,"pay_in_total":500.0,"pay_out_total":0.0,)"
       R"("cash_refunds_total":0.0,"exchange_cash_total":0.0,"expected_cash":569.0})"},
      {"2026-03-09", "2026-03-09",
       R"({"cash_sales_total":50.0,"cash_sales_count":1,"pay_in_total":0.0,"pay_out_total":0.0,)"
       R"("cash_refunds_total":0.0,"exchange_cash_total":0.0,"expected_cash":50.0})"},
      {nullptr, "2026-03-10",
       R"({"cash_sales_total":1303.1,"cash_sales_count":1002,"pay_in_total":20.0,"pay_out_total":10.0,)"
       R"("cash_refunds_total":0.0,"exchange_cash_total":0.0,"expected_cash":1313.1})"},
      {"", nullptr,
       R"({"cash_sales_total":1372.1,"cash_sales_count":1004,"pay_in_total":520.0,"pay_out_total":10.0,)"
       R"("cash_refunds_total":0.0,"exchange_cash_total":0.0,"expected_cash":1882.1})"},
      {"2026-03-12", "2026-03-31",
       R"({"cash_sales_total":0.0,"cash_sales_count":0,"pay_in_total":0.0,"pay_out_total":0.0,)"
       R"("cash_refunds_total":0.0,"exchange_cash_total":0.0,"expected_cash":0.0})"},
  };
  for (const auto& c : cases) {
    json args = json::object();
    // Null leaves the argument out, while the empty start in the fifth case is sent as text and
    // also means no start.
    if (!c.start.is_null()) args["start"] = c.start;
    if (!c.end.is_null()) args["end"] = c.end;
    EXPECT_EQ(ok("get_cash_period_totals", args).dump(), c.expected) << args.dump();
  }
  // A month without its zero, another order, an added time and plain junk: these are refused and
  // not read as an open range, which would return totals for the wrong days.
  for (const char* bad : {"2026-3-10", "10/03/2026", "2026-03-10 00:00", "x"}) {
    EXPECT_EQ(err("get_cash_period_totals", {{"start", bad}}), "Dates must be written YYYY-MM-DD.") << bad;
  }
}

// Expected cash is what the drawer should hold: the cash the range's cash sales took (paid less change), less
// refunds and exchanges of cash sales, plus pay-ins, less pay-outs. A 2,000 float, a 350.50 pay-out and a
// 1,499.99 refund of a cash sale are all in it; refunds and exchanges of a GCash sale, or of no known sale, are not.
TEST_F(ServiceTerminal, ExpectedCashCountsEveryCashRecordOfTheRange) {
  // Sales bring 1499.99 + 316.65 = 1816.64, and refunds of cash sales take 1499.99 + 80 = 1579.99.
  // The drawer should then hold 1816.64 + 2000 - 350.50 - 1579.99 - 16.80 = 1869.35.
  db([](db::Connection& c) {
    // The second sale tells two possible sums apart: its total is 316.6496, but paid less change
    // is 400 - 83.35 = 316.65, and that is what counts. The fourth was sold before the range and
    // refunded within it, so its refund is included and its sale is not.
    c.execute(
        "INSERT INTO sales_transactions (id, reference, subtotal, total, payment_method_code, amount_paid, change_amount, "
        "created_at) VALUES "
        "(1, 'CASH-1', 1499.99, 1499.99, 'cash', 1500, 0.01, '2026-03-10 01:00:00'),"
        "(2, 'CASH-2', 316.6496, 316.6496, 'Cash', 400, 83.35, '2026-03-10 02:00:00'),"
        "(3, 'GCASH-3', 250, 250, 'gcash', 250, 0, '2026-03-10 03:00:00'),"
        "(4, 'OLD-4', 80, 80, 'cash', 100, 20, '2026-03-08 03:00:00');"
        "INSERT INTO cash_movements (movement_type, amount, reason, created_at) VALUES "
        "('pay_in', 2000, 'float', '2026-03-10 00:30:00'), ('pay_out', 350.50, 'supplies', '2026-03-10 05:00:00');"
        "INSERT INTO refund_requests (transaction_id, reference, refund_amount, reason, status, created_at) VALUES "
        "(1, 'CASH-1', 1499.99, 'Damaged item', 'refunded', '2026-03-10 06:00:00'),"
        "(3, 'GCASH-3', 250, 'Damaged item', 'refunded', '2026-03-10 06:00:00'),"
        "(0, '', 40, 'Other', 'refunded', '2026-03-10 06:00:00'),"
        "(4, 'OLD-4', 80, 'Other', 'refunded', '2026-03-10 07:00:00');"
        "INSERT INTO exchange_requests (transaction_id, reference, exchange_value, reason, status, created_at) VALUES "
        "(2, 'CASH-2', 16.80, 'Size', 'exchanged', '2026-03-10 08:00:00'),"
        "(3, 'GCASH-3', 10, 'Size', 'exchanged', '2026-03-10 08:00:00'),"
        "(NULL, '', 5, 'Size', 'exchanged', '2026-03-10 08:00:00');");
  });
  // Sales 1499.99 + 316.65; the refund of the older cash sale leaves the drawer on the day it was made.
  EXPECT_EQ(ok("get_cash_period_totals", {{"start", "2026-03-10"}, {"end", "2026-03-10"}}).dump(),
            R"({"cash_sales_total":1816.64,"cash_sales_count":2,"pay_in_total":2000.0,"pay_out_total":350.5,)"
            R"("cash_refunds_total":1579.99,"exchange_cash_total":16.8,"expected_cash":1869.35})");
}

// Money and quantities of a size no shop records are refused before anything is written.
TEST_F(ServiceTerminal, AmountsOfNoShopSizeAreRefused) {
  // Just the price inside a line is out of range, so the limit has to be applied to the lines as
  // well as to the draft's own amounts.
  json big_line = with(line(), "unit_price", 1e20);
  // Each number here is below the limit, but 1000 * 2,000,000 = 2,000,000,000 is not, so the
  // product of value and count has to be checked too.
  json count_input = {{"expected_amount", 100}, {"actual_amount", 100}, {"variance_amount", 0},
                      {"breakdown", json::array({{{"value", 1000}, {"count", 2000000}}})}};
  struct Case {
    const char* command;
    json input;
    const char* expected;
  };
  // The limit itself is refused, and it applies to the size without the sign: 1e9 and -1e9 both
  // fail. Where actual_amount is 1e20 the denominations are too large as well, and the amount is
  // the one reported.
  const std::vector<Case> cases = {
      {"create_cash_movement", {"pay_in", 1e20, "float", nullptr}, "Amount must be less than 1,000,000,000."},
      {"create_cash_movement", {"pay_out", -1e9, "float", nullptr}, "Amount must be less than 1,000,000,000."},
      {"create_refund_request", {7, "S-7", 1e9, "Other", nullptr}, "Refund amount must be less than 1,000,000,000."},
      {"create_exchange_request", {7, "S-7", 5e15, "Size", nullptr}, "Exchange value must be less than 1,000,000,000."},
      {"create_held_order_draft", with(draft_input(), "amount_paid", 1e12), "Amount paid must be less than 1,000,000,000."},
      {"create_held_order_draft", draft_input(json::array({big_line})), "Unit price must be less than 1,000,000,000."},
      {"create_cash_count", with(count_input, "actual_amount", 1e20), "Actual amount must be less than 1,000,000,000."},
      {"create_cash_count", count_input, "Denomination total must be less than 1,000,000,000."},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.command, {{"input", c.input}}), c.expected) << c.command;
  for (const char* table : {"cash_movements", "refund_requests", "exchange_requests", "held_order_drafts", "cash_counts"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  // The largest amount below the limit is taken.
  EXPECT_EQ(value("create_cash_movement", {{"input", {"pay_in", 999999999.99, "float", nullptr}}})["amount"], 999999999.99);
}
