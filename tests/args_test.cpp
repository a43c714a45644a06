// The argument and record readers with their refusal texts, and the JSON writers.
#include "commands/args.hpp"
#include "lib/records.hpp"
#include "support/test_support.hpp"

using namespace korvane;

namespace {

// Nested inside Group to show that one record reader calls another. Only `id` may be absent or
// null; the other three must be present, so `{"id":1}` in `options` is refused for its missing
// `name`.
struct Option {
  std::optional<std::int64_t> id;
  std::string name;
  double price_delta = 0;
  bool is_active = false;
};
// One field for each kind of value the reader knows: optional, text, integer, boolean, floating
// point, list of records and list of integers. The refusal texts count these eight fields ("with 8
// elements"), so adding a field changes the expected texts and the array inputs below.
struct Group {
  std::optional<std::int64_t> id;
  std::string name;
  std::int64_t sort_order = 0;
  bool is_active = false;
  // Also takes a JSON integer: `12` reads as a double and is written back as `12.0`. A text such
  // as "12" is refused.
  double rate = 0;
  std::optional<std::string> notes;
  std::vector<Option> options;
  std::vector<std::int64_t> item_ids;
};

}  // namespace

// The order of the fields is part of the format. It gives the positions in the array form, so
// `[null,"L",10,true]` reads as id, name, price_delta, is_active, and it is the order in which
// to_ojson writes the keys.
KORVANE_RECORD(Option, field("id", &Option::id), field("name", &Option::name),
               field("price_delta", &Option::price_delta), field("is_active", &Option::is_active))
KORVANE_RECORD(Group, field("id", &Group::id), field("name", &Group::name), field("sort_order", &Group::sort_order),
               field("is_active", &Group::is_active), field("rate", &Group::rate), field("notes", &Group::notes),
               field("options", &Group::options), field("item_ids", &Group::item_ids))

namespace {

// Gives the refusal text, or `<read>` when the whole record was read. Only DecodeError is caught,
// so input that json::parse itself rejects leaves through the exception and fails the test.
std::string read_error(const std::string& text) {
  try {
    read_record<Group>(json::parse(text));
  } catch (const DecodeError& e) {
    return e.what();
  }
  return "<read>";
}

}  // namespace

// The first fault met ends the read, which is why most inputs leave out later fields. A wrong type
// is reported before a missing field: `{"name":null}` complains about the null although
// `sort_order` is missing too. Among missing fields the first one in declaration order is named.
TEST(RecordReader, FailureTexts) {
  // Leaves out `id` and `notes`, so the first case also proves that optional fields may be absent.
  const std::string good = R"("name":"Size","sort_order":1,"is_active":true,"rate":12,"options":[],"item_ids":[])";
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"{" + good + "}", "<read>"},
      {R"({"sort_order":1})", "missing field `name`"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"name":"x","sort_order":3.0})", "invalid type: floating point `3.0`, expected i64"},
      {R"({"name":"x","sort_order":"4"})", "invalid type: string \"4\", expected i64"},
      {R"({"id":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name":"x","is_active":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"name":"x","rate":"12"})", "invalid type: string \"12\", expected f64"},
      // Keys are visited in byte order: is_active is met before name.
      {R"({"name":5,"is_active":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"name":"x","isActive":true,"sort_order":1,"rate":1,"options":[],"item_ids":[]})", "missing field `is_active`"},
      {R"({"name":"x","options":null})", "invalid type: null, expected a sequence"},
      {R"({"name":"x","item_ids":[1,null]})", "invalid type: null, expected i64"},
      {R"({"name":"x","options":[5]})", "invalid type: integer `5`, expected struct Option"},
      {R"({"name":"x","options":[{"id":1}]})", "missing field `name`"},
      {R"("text")", "invalid type: string \"text\", expected struct Group"},
      {"null", "invalid type: null, expected struct Group"},
      {"[null,\"x\",1,true,2,null,[],[]]", "<read>"},
      {"[null,\"x\",1,true,2,null,[]]", "invalid length 7, expected struct Group with 8 elements"},
      {"[]", "invalid length 0, expected struct Group with 8 elements"},
      {"[null,\"x\",1,true,2,null,[],[],1]", "invalid length 9, expected fewer elements in array"},
      {R"({"name":"a\"b\\c"})", "missing field `sort_order`"},
      {R"({"name":"x","rate":[1]})", "invalid type: sequence, expected f64"},
      {R"({"name":"x","rate":{}})", "invalid type: map, expected f64"},
      {R"({"name":"x","is_active":-3})", "invalid type: integer `-3`, expected a boolean"},
      {R"({"name":"x","is_active":"q\"\\"})", "invalid type: string \"q\\\"\\\\\", expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error(c.input), c.expected) << c.input;
  }
}

// Mixes the two forms in opposite ways: `a` is an object holding an option in array form, `b` an
// array holding an option in object form. Either form must therefore work at both levels.
TEST(RecordReader, ObjectAndArrayFormsReadTheSame) {
  auto a = read_record<Group>(json::parse(
      R"({"id":null,"name":"Size","sort_order":2,"is_active":true,"rate":12,"notes":null,"options":[[null,"L",10,true]],"item_ids":[4]})"));
  // This option has no `id` key while the one in `a` has an explicit null; both must be written as
  // `"id":null`.
  auto b = read_record<Group>(json::parse(R"([null,"Size",2,true,12,null,[{"name":"L","price_delta":10,"is_active":true}],[4]])"));
  EXPECT_EQ(to_ojson(a).dump(), to_ojson(b).dump());
  EXPECT_EQ(to_ojson(a).dump(),
            R"({"id":null,"name":"Size","sort_order":2,"is_active":true,"rate":12.0,"notes":null,"options":[{"id":null,"name":"L","price_delta":10.0,"is_active":true}],"item_ids":[4]})");
  // The value form sorts keys.
  EXPECT_EQ(to_json_value(a.options[0]).dump(), R"({"id":null,"is_active":true,"name":"L","price_delta":10.0})");
}

// A whole number keeps its `.0`, so it reads back as floating point and not as an integer.
// Infinity and NaN have no JSON form and become null.
TEST(JsonWriter, Floats) {
  EXPECT_EQ(format_double(25), "25.0");
  EXPECT_EQ(format_double(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(format_double(-1.5), "-1.5");
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(ojson(std::nan("")).dump(), "null");
}

// A key may be used again in another object, but not twice in the same one, at whatever depth. The
// accepted input has `a` in four different objects.
TEST(JsonParser, RefusesDuplicateKeys) {
  EXPECT_THROW(parse_json_strict(R"({"a":1,"a":2})"), DecodeError);
  EXPECT_THROW(parse_json_strict(R"({"x":{"a":1,"a":2}})"), DecodeError);
  EXPECT_NO_THROW(parse_json_strict(R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})"));
  // A plain syntax error must come out as the same exception type, so callers have one type to
  // catch.
  EXPECT_THROW(parse_json_strict("{"), DecodeError);
}

TEST(ArgsReader, Texts) {
  // `snake_key` is given while `snakeKey` is declared: names are matched exactly, with no
  // conversion between the two styles.
  json args = json::parse(R"({"categoryId":4,"asFloat":4.0,"asText":"4","flag":null,"snake_key":true})");
  const ArgList declared = {required_arg("categoryId"), required_arg("missing"), required_arg("asFloat"),
                            required_arg("asText"), optional_arg("flag"), optional_arg("snakeKey"),
                            required_arg("pin")};
  Args a("delete_catalog_category", declared, args);
  EXPECT_EQ(a.required<std::int64_t>("categoryId"), 4);
  // Takes the read as a function so that the throw happens inside the try. A read that succeeds
  // gives `<no error>`, which then fails the comparison.
  auto message = [&](auto fn) {
    try {
      fn();
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
    return std::string("<no error>");
  };
  EXPECT_EQ(message([&] { a.required<std::int64_t>("missing"); }),
            "invalid args `missing` for command `delete_catalog_category`: command delete_catalog_category missing "
            "required key missing");
  // 4.0 is refused for an integer although its value is whole; the JSON type decides, not the
  // value.
  EXPECT_EQ(message([&] { a.required<std::int64_t>("asFloat"); }),
            "invalid args `asFloat` for command `delete_catalog_category`: invalid type: floating point `4.0`, "
            "expected i64");
  EXPECT_EQ(message([&] { a.required<std::int64_t>("asText"); }),
            "invalid args `asText` for command `delete_catalog_category`: invalid type: string \"4\", expected i64");
  EXPECT_EQ(a.optional<bool>("flag"), std::nullopt);
  EXPECT_EQ(a.optional<bool>("snakeKey"), std::nullopt);
  // Arguments that are not an object: every key is missing.
  const json not_an_object = json::array();
  Args b("x_cmd", declared, not_an_object);
  EXPECT_EQ(message([&] { b.required<std::string>("pin"); }),
            "invalid args `pin` for command `x_cmd`: command x_cmd missing required key pin");
}

// A declared default stands in for an absent or null argument, while a given value wins even when
// it is false.
TEST(ArgsReader, DeclaredDefaultsAndUndeclaredKeys) {
  const ArgList declared = {optional_arg("limit", 120), optional_arg("search"), optional_arg("includeInactive", true)};
  const json given = json::parse(R"({"limit":null,"search":"tea","includeInactive":false,"other":1})");
  Args a("list_things", declared, given);
  EXPECT_EQ(a.with_default<std::int64_t>("limit"), 120);  // null takes the default
  EXPECT_EQ(a.optional<std::string>("search"), "tea");
  EXPECT_EQ(a.with_default<bool>("includeInactive"), false);
  const json empty = json::object();
  Args none("list_things", declared, empty);
  EXPECT_EQ(none.with_default<bool>("includeInactive"), true);
  EXPECT_EQ(none.optional<std::string>("search"), std::nullopt);
  // a handler that reads a key its row does not declare is a fault, not an absent argument
  EXPECT_THROW(a.optional<std::int64_t>("other"), std::logic_error);
  // `search` is declared without a default, so asking for one is a mistake in the handler and
  // raises logic_error, not the CommandError meant for wrong arguments.
  EXPECT_THROW(none.with_default<std::string>("search"), std::logic_error);
}
