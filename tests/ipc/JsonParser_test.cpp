#include "ipc/JsonParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace json_parser_test {

namespace {

using nlohmann::json;

// What the library's own strict parser makes of a text: the value, or the
// id of its error.
struct Outcome {
  bool accepted = false;
  json value;
  int error_id = 0;
};

template <class Parse>
Outcome Run(Parse parse, const std::string& text) {
  Outcome outcome;
  try {
    outcome.value = parse(text);
    outcome.accepted = true;
  } catch (const json::exception& e) {
    outcome.error_id = e.id;
  }
  return outcome;
}

// Same acceptance, same error id, same value down to the number types
// (5 unsigned, -5 signed, 5.0 a double).
void ExpectSameAsLibrary(const std::string& text) {
  const Outcome library = Run([](const std::string& t) { return json::parse(t); }, text);
  const Outcome ours = Run([](const std::string& t) { return ParseJson(t); }, text);
  ASSERT_EQ(ours.accepted, library.accepted) << text;
  if (!library.accepted) {
    EXPECT_EQ(ours.error_id, library.error_id) << text;
    return;
  }
  EXPECT_EQ(ours.value, library.value) << text;
  // operator== treats 5 and 5.0 alike; the dump does not.
  EXPECT_EQ(ours.value.dump(), library.value.dump()) << text;
  std::vector<const json*> a{&ours.value};
  std::vector<const json*> b{&library.value};
  while (!a.empty()) {
    const json* x = a.back();
    const json* y = b.back();
    a.pop_back();
    b.pop_back();
    ASSERT_EQ(x->type(), y->type()) << text;
    if (x->is_structured()) {
      for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
        a.push_back(&*i);
        b.push_back(&*j);
      }
    }
  }
}

TEST(JsonParserTest, ReadsWhatTheLibraryReads) {
  const std::vector<std::string> texts = {
      // Values and number types.
      "0", "-0", "5", "-5", "5.0", "1e3", "1E+3", "-1.25e-2", "18446744073709551615",
      "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1e-400", "4e-320",
      "0.1", "123456789012345678901234567890", "true", "false", "null", "\"\"",
      // Containers, spacing, repeated keys (the last wins), key order.
      "{}", "[]", " \t\r\n{ \"b\" : [1, {\"a\":null}] , \"a\":\"x\" } \n", "{\"k\":1,\"k\":2}",
      "[[[[]]],{}]", "{\"z\":1,\"a\":2,\"m\":[true,false]}",
      // Strings: escapes, surrogate pairs, UTF-8 of every length.
      R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u20AC\ud83d\ude00")", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
      "\xEF\xBB\xBF{\"bom\":1}",
      // Refused.
      "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[1 2]", "01", "-", "1.", ".5",
      "1e", "1e+", "+1", "tru", "nul", "True", "NaN", "Infinity", "'a'", "\"abc", "\"a\nb\"",
      R"("\x")", R"("\u12")", R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\x80\"", "\"\xE2\x82\"", "\xEF\xBB{}", "{} {}",
      "1 2", "/* c */ 1", "[1]x", std::string("[1]\0", 4), std::string("[1]\0x", 5), std::string("[\0]", 3), "1e400", "-1e400",
  };
  for (const std::string& text : texts) ExpectSameAsLibrary(text);
}

TEST(JsonParserTest, AgreesWithTheLibraryOnMangledMessages) {
  // Real-looking requests cut, doubled and with bytes changed: whatever the
  // damage, both readers must accept the same texts and read them alike.
  const std::string base =
      R"({"command_name":"set_eq_dispatch_decision","decision_list":[{"batch_no":0,"lot_id":1001,)"
      R"("lot_name":"LOT_\u00e9","score":1.5e2,"sequence":-3,"step":"S","sub_step":""}],)"
      R"("eq_name":"EQ_7","max_callback_time":3600,"parameters":["a","b"],"request_timestamp":"x"})";
  const std::string alphabet = "{}[],:\"\\ 0123456789.-+eEtrufalsn\x01\x80\xC3\xA9\xFF";
  std::mt19937 random(20261214);
  for (int round = 0; round < 1000; ++round) {
    std::string text = base;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = alphabet[random() % alphabet.size()];
          break;
      }
    }
    ExpectSameAsLibrary(text);
  }
}

TEST(JsonParserTest, RefusesNestingBeyondItsLimit) {
  const std::string ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_NO_THROW(ParseJson(ok));
  const std::string deep(100000, '[');
  try {
    ParseJson(deep + std::string(100000, ']'));
    ADD_FAILURE() << "accepted";
  } catch (const json::parse_error& e) {
    EXPECT_EQ(e.id, 101);
  }
}

}  // namespace

}  // namespace json_parser_test
