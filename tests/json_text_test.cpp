// Reading records from stored JSON text: members in text order, repeated keys, trailing characters,
// syntax faults and the position that ends every message.
#include "backend/repositories/service_terminal.hpp"
#include "lib/json_text.hpp"
#include "support/test_support.hpp"

using namespace korvane;

namespace {

// Turns the outcome into a string so that good and bad texts fit one table: the message of a
// DecodeError, or `<read>` when the text parses. An exception of another type is not caught and
// fails the test.
std::string breakdown_error(const std::string& text) {
  try {
    parse_breakdown_json(text);
  } catch (const DecodeError& e) {
    return e.what();
  }
  return "<read>";
}

std::string lines_error(const std::string& text) {
  try {
    parse_lines_json(text);
  } catch (const DecodeError& e) {
    return e.what();
  }
  return "<read>";
}

// The 21 fields in the order the array form uses. The columns expected below are counted on this
// exact text, so changing a character here shifts them.
const std::string kItem =
    R"({"id":1,"name":"Latte","category":"Drinks","item_type":"product","sku":null,"barcode":null,)"
    R"("machine_part_id":null,"unit":"cup","allows_decimal":false,"stock_qty":5.0,"reorder_level":1.0,)"
    R"("cost_price":2.0,"price":12.0,"allergens":null,"details_json":null,"image_urls_json":null,)"
    R"("show_on_kiosk":true,"hide_when_out_of_stock":false,"is_active":true,"created_at":"a","updated_at":"b"})";

// Swaps the first occurrence only. `replace` must occur in kItem: otherwise find gives npos and
// std::string::replace throws std::out_of_range.
std::string item_with(const std::string& replace, const std::string& by) {
  std::string s = kItem;
  s.replace(s.find(replace), replace.size(), by);
  return s;
}

// Nine characters stand before the item, so its nth character is at column 9 + n of the whole
// text. For `{"id":7.0` the number ends at the item's 9th character, which gives column 18.
std::string line_with_item(const std::string& item) {
  return R"([{"item":)" + item + R"(,"quantity":1.0,"unit_price":12.0,"modifiers_json":null,"selected_options":[],"notes":null}])";
}

}  // namespace

// An entry may be an object with its keys in any order or a two-element array. Unknown keys are
// skipped, but their values must still be valid JSON, down to the escapes inside their strings.
TEST(JsonTextReader, BreakdownTexts) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"[]", "<read>"},
      {" [ {\"value\" : 1000.0 , \"count\" : 2} , [20, 3] ]\n", "<read>"},
      {R"([{"value":1,"count":1,"extra":{"a":[1,{"b":null}],"c":"}"}}])", "<read>"},
      {"abc", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"([{"value":1000.0}])", "missing field `count` at line 1 column 17"},
      {R"([{"value":1,"value":2,"count":1}])", "duplicate field `value` at line 1 column 19"},
      {"[[1,2,3]]", "trailing characters at line 1 column 7"},
      {"[[1,2,]]", "trailing comma at line 1 column 7"},
      {"[[1]]", "invalid length 1, expected struct CashCountBreakdownEntry with 2 elements at line 1 column 4"},
      {"[[]]", "invalid length 0, expected struct CashCountBreakdownEntry with 2 elements at line 1 column 3"},
      {R"([{"value":1,"count":2.5}])", "invalid type: floating point `2.5`, expected i64 at line 1 column 23"},
      {R"([{"value":1,"count":2}] x)", "trailing characters at line 1 column 25"},
      {"[\n  {\"value\": 1,\n   \"count\": true}\n]", "invalid type: boolean `true`, expected i64 at line 3 column 16"},
      {R"({"value":1})", "invalid type: map, expected a sequence at line 1 column 0"},
      {R"([{"value":"1","count":1}])", "invalid type: string \"1\", expected f64 at line 1 column 13"},
      {R"([{"count":9223372036854775808,"value":1}])",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 29"},
      {"[null]", "invalid type: null, expected struct CashCountBreakdownEntry at line 1 column 5"},
      {R"([{"value":1 "count":1}])", "expected `,` or `}` at line 1 column 13"},
      {R"([{"value":1,"count":1},])", "trailing comma at line 1 column 24"},
      {R"([{"value":1,"count":1})", "EOF while parsing a list at line 1 column 22"},
      {R"([{"value":1,"count":-0}])", "invalid type: floating point `-0.0`, expected i64 at line 1 column 22"},
      {R"([{"value":1e400,"count":1}])", "number out of range at line 1 column 15"},
      {R"([{"value":01,"count":1}])", "invalid number at line 1 column 12"},
      {R"([{"value":1,"count":1,"x":"a\qb"}])", "invalid escape at line 1 column 30"},
      {R"([{"value":1,"count":1,"x":nul}])", "expected ident at line 1 column 30"},
      {R"([{"value":1,"count":1,"x":[1,]}])", "expected value at line 1 column 30"},
      {R"([{"value":1,"count":1,"x":{"a" 1}}])", "expected `:` at line 1 column 32"},
      {"[{\"value\":1,\"count\":1,\"x\":\"a\nb\"}]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"([{"value":1,"count":1,"x":"abc)", "EOF while parsing a string at line 1 column 30"},
      {R"([{"value":1,"count":1,5:1}])", "key must be a string at line 1 column 23"},
  };
  for (const auto& c : cases) EXPECT_EQ(breakdown_error(c.text), c.expected) << c.text;
}

TEST(JsonTextReader, ValuesReadBackExactly) {
  // Mixes both forms: in an object the names decide, in an array the position does, value first
  // and then count. Whole numbers and exponents are both accepted for `value`.
  auto entries = parse_breakdown_json(R"([{"count":-3,"value":0.1},[1e3,9223372036854775807],{"value":-5,"count":0}])");
  ASSERT_EQ(entries.size(), 3u);
  // Compared without a tolerance: the reader must give the same double as the compiler does for
  // this literal.
  EXPECT_EQ(entries[0].value, 0.1);
  EXPECT_EQ(entries[0].count, -3);
  EXPECT_EQ(entries[1].value, 1000.0);
  // The largest 64-bit integer has no exact double, so a count read by way of a double would not
  // come back equal.
  EXPECT_EQ(entries[1].count, 9223372036854775807);
  EXPECT_EQ(entries[2].value, -5.0);

  auto lines = parse_lines_json(line_with_item(item_with(R"("name":"Latte")", R"("name":"Caf\u00e9 \"x\" \ud83d\ude00")")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].item.name, "Caf\xC3\xA9 \"x\" \xF0\x9F\x98\x80");
}

// The item inside a stored line: the same faults as the argument, with the position of the text.
TEST(JsonTextReader, ItemSnapshotTexts) {
  struct Case {
    std::string item;
    std::string expected;
  } cases[] = {
      {kItem, "<read>"},
      {"{}", "missing field `id` at line 1 column 11"},
      {item_with(R"("allows_decimal":false)", R"("allows_decimal":1)"),
       "invalid type: integer `1`, expected a boolean at line 1 column 154"},
      {item_with(R"("id":1)", R"("id":7.0)"), "invalid type: floating point `7.0`, expected i64 at line 1 column 18"},
      {item_with(R"("name":"Latte")", R"("name":"Latte","name":"Mocha")"),
       "duplicate field `name` at line 1 column 38"},
      {item_with(R"("stock_qty")", R"("stockQty")"), "missing field `stock_qty` at line 1 column 387"},
      {"null", "invalid type: null, expected struct InventoryItem at line 1 column 13"},
      {"[1]", "invalid length 1, expected struct InventoryItem with 21 elements at line 1 column 12"},
      // Several faults: the first one of the text wins (the argument reader reports the key that sorts first).
      {item_with(R"("price":12.0,"allergens":null)", R"("price":"12","allergens":5)"),
       "invalid type: string \"12\", expected f64 at line 1 column 224"},
  };
  // A renamed key is skipped as unknown, so the missing `stock_qty` shows only at the item's
  // closing brace: that item has 378 characters, and 9 + 378 is column 387.
  for (const auto& c : cases) EXPECT_EQ(lines_error(line_with_item(c.item)), c.expected) << c.item;

  // 22 values in the array form: the reader stops at the 22nd with its own message.
  json arr = json::array();
  // ojson keeps the keys in text order. Sorted keys would put the values in the wrong places of
  // the array form.
  const ojson item = ojson::parse(kItem);
  for (const auto& v : item) arr.push_back(to_value(v));
  // All 21 values must be read first; otherwise the next check could fail for another reason.
  ASSERT_EQ(lines_error(line_with_item(arr.dump())), "<read>");
  arr.push_back(1);
  // The array starts at column 10, so with n characters its closing bracket is at 9 + n and the
  // added `1` one before it, at 10 + n - 2.
  EXPECT_EQ(lines_error(line_with_item(arr.dump())), "trailing characters at line 1 column " +
                                                         std::to_string(10 + arr.dump().size() - 2));
}
