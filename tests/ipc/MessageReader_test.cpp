/*
 * Checks how typed fields are read out of parsed JSON messages and what a failed read reports. One
 * table sends the same JSON text through the three numeric readers; a second sends whole messages
 * through a row reader that joins parsing, row iteration and field reading. Failures arrive as
 * MessageReadError, whose id, key and text are compared: the JSON library's own id for a wrong
 * type, 0 for a number that does not fit.
 */
#include "ipc/MessageReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace message_reader_test {

namespace {

using nlohmann::json;

// The id of the error that reading `key` of `row` raises, -1 when none.
template <class Read>
int ErrorId(json row, const char* key, Read read, std::string* text = nullptr) {
  // row is this helper's own copy, so a reader that takes mutable JSON cannot alter the caller's
  // row.
  try {
    read(row, key);
  } catch (const MessageReadError& e) {
    // The key is checked here for every failure, which leaves the callers only the id to compare.
    EXPECT_EQ(e.key(), key);
    if (text != nullptr) *text = e.text();
    return e.id();
  }
  return -1;
}

// The library's own conversions decide what each width takes; the checks
// only refuse what would not fit.
TEST(MessageReaderTest, NumberFieldsTakeWhatTheLibraryTakes) {
  struct Case {
    const char* value;
    int int32_error;
    int32_t int32_value;
    int float_error;
    float float_value;
    int double_error;
    double double_value;
  };
  // Fractions are cut toward zero, so 2147483647.9 still fits 32 bits while 2147483648 does not.
  // 1e39 is above the largest float, about 3.4e38, yet fits a double. Where an error id is given,
  // the value beside it is a filler that the loop skips.
  const Case cases[] = {
      {"7", -1, 7, -1, 7.0f, -1, 7.0},
      {"12.7", -1, 12, -1, 12.7f, -1, 12.7},
      {"-12.7", -1, -12, -1, -12.7f, -1, -12.7},
      {"true", -1, 1, -1, 1.0f, 302, 0},
      {"false", -1, 0, -1, 0.0f, 302, 0},
      {"\"3\"", 302, 0, 302, 0, 302, 0},
      {"null", 302, 0, 302, 0, 302, 0},
      {"[1]", 302, 0, 302, 0, 302, 0},
      {"2147483647", -1, 2147483647, -1, 2147483647.0f, -1, 2147483647.0},
      {"-2147483648", -1, -2147483647 - 1, -1, -2147483648.0f, -1, -2147483648.0},
      {"2147483647.9", -1, 2147483647, -1, 2147483648.0f, -1, 2147483647.9},
      {"2147483648", 0, 0, -1, 2147483648.0f, -1, 2147483648.0},
      {"-2147483649", 0, 0, -1, -2147483649.0f, -1, -2147483649.0},
      {"1e12", 0, 0, -1, 1e12f, -1, 1e12},
      {"18446744073709551615", 0, 0, -1, 18446744073709551615.0f, -1, 18446744073709551615.0},
      {"1e39", 0, 0, 0, 0, -1, 1e39},
      {"-1e39", 0, 0, 0, 0, -1, -1e39},
  };
  for (const Case& c : cases) {
    const json row = {{"v", json::parse(c.value)}};
    EXPECT_EQ(ErrorId(row, "v", message_reader::Int32), c.int32_error) << c.value;
    EXPECT_EQ(ErrorId(row, "v", message_reader::Float), c.float_error) << c.value;
    EXPECT_EQ(ErrorId(row, "v", message_reader::Double), c.double_error) << c.value;
    // The readers are called on mutable JSON, and row is const.
    json copy = row;
    if (c.int32_error < 0) {
      EXPECT_EQ(message_reader::Int32(copy, "v"), c.int32_value) << c.value;
    }
    if (c.float_error < 0) {
      EXPECT_EQ(message_reader::Float(copy, "v"), c.float_value) << c.value;
    }
    if (c.double_error < 0) {
      EXPECT_EQ(message_reader::Double(copy, "v"), c.double_value) << c.value;
    }
  }
  std::string text;
  ErrorId({{"v", true}}, "v", message_reader::Double, &text);
  EXPECT_NE(text.find("type must be number, but is boolean"), std::string::npos) << text;
  // 1e12 is held as a floating-point number, so the text shows it in the library's form with a
  // trailing .0.
  ErrorId({{"v", 1e12}}, "v", message_reader::Int32, &text);
  EXPECT_EQ(text, "number 1000000000000.0 does not fit a 32-bit integer");
}

struct Pair {
  std::string name;
  int32_t count = 0;
};

// name is read before count, so a row that is wrong in both is reported under name.
std::vector<Pair> ReadPairs(const std::string& text) {
  json message = message_reader::Parse(text);
  return message_reader::Rows<Pair>(message, "rows", [](json& row) {
    Pair pair;
    pair.name = message_reader::Text(row, "name");
    pair.count = message_reader::Int32(row, "count");
    return pair;
  });
}

TEST(MessageReaderTest, RowsAreReadInOrderAndFailuresNameTheRow) {
  EXPECT_TRUE(ReadPairs(R"({})").empty());
  EXPECT_TRUE(ReadPairs(R"({"rows":null})").empty());
  const std::vector<Pair> rows =
      ReadPairs(R"({"rows":[{"name":"b","count":2,"other":[]},{"count":1.5,"name":"a"}]})");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "b");
  EXPECT_EQ(rows[1].count, 1);
  // An object works as the list too: the library keeps its members sorted by key, so x is read
  // before y although y is written first.
  ASSERT_EQ(ReadPairs(R"({"rows":{"y":{"name":"c","count":3},"x":{"name":"d","count":4}}})")[0].name,
            "d");

  struct Case {
    const char* text;
    int id;
    const char* key;
  };
  // Looking up a field in a string or a number gives 305. A null row or an absent field yields
  // null, which the conversion refuses with 302. The bare 5 is iterated as a single element, hence
  // rows[0] in its key.
  const Case cases[] = {
      {R"({"rows":["a"]})", 305, "rows[0].name"},
      {R"({"rows":[{"name":"a","count":1},null]})", 302, "rows[1].name"},
      {R"({"rows":[{"name":"a"}]})", 302, "rows[0].count"},
      {R"({"rows":[{"name":5,"count":1}]})", 302, "rows[0].name"},
      {R"({"rows":[{"name":"a","count":5e9}]})", 0, "rows[0].count"},
      {R"({"rows":5})", 305, "rows[0].name"},
  };
  for (const Case& c : cases) {
    try {
      ReadPairs(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const MessageReadError& e) {
      EXPECT_EQ(e.id(), c.id) << c.text;
      EXPECT_EQ(e.key(), c.key) << c.text;
    }
  }
}

}  // namespace

}  // namespace message_reader_test
