/*
 * Turns a JSON text into an nlohmann::json value in one pass, by recursive descent. ParseJson sets
 * a JsonParser on the text; ReadValue picks a reader by the next byte, and the object and array
 * readers call ReadValue again for what they contain. All of them share the cursor at_: a reader
 * starts with it on its first byte and leaves it just past its last. Results are written straight
 * into the slot that the caller passes. Any broken rule throws a json exception, so no partial
 * value is returned.
 */
#include "ipc/JsonParser.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

using nlohmann::json;

// Points into the caller's text without copying it, so the text must outlive the parser. One
// object parses one text, as the cursor is not rewound.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text)
      : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()) {}

  json Parse() {
    // A byte-order mark may open the text; a partial one is an error.
    if (end_ - at_ >= 1 && static_cast<unsigned char>(*at_) == 0xEF) {
      // The length is tested first, so a text of just EF BB fails here without a read past its
      // end.
      if (end_ - at_ < 3 || static_cast<unsigned char>(at_[1]) != 0xBB ||
          static_cast<unsigned char>(at_[2]) != 0xBF) {
        Fail("invalid BOM; must be 0xEF 0xBB 0xBF if given");
      }
      at_ += 3;
    }
    json value;
    SkipSpace();
    // Depth counts the containers around a value: 0 here, 1 inside the outermost object or array.
    ReadValue(value, 0);
    SkipSpace();
    // A NUL byte ends the text for the library's parser too.
    if (at_ != end_ && *at_ != '\0') {
      // `{} x` fails here, with the position of the x.
      Fail("syntax error while parsing value - unexpected text after the value");
    }
    return value;
  }

 private:
  // The reported position is the 1-based offset of at_, so a caller must leave the cursor on the
  // offending byte before failing.
  [[noreturn]] void Fail(const std::string& what) const {
    throw json::parse_error::create(101, static_cast<std::size_t>(at_ - begin_) + 1, what, nullptr);
  }

  void SkipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // Skips no space itself; callers do that first.
  void Expect(char c, const char* what) {
    if (at_ == end_ || *at_ != c) Fail(std::string("syntax error - expected ") + what);
    ++at_;
  }

  // The caller must have skipped leading space, since a blank would end up in the default branch
  // as an invalid literal.
  void ReadValue(json& out, int depth) {
    if (at_ == end_) Fail("syntax error while parsing value - unexpected end of input");
    switch (*at_) {
      case '{':
        ReadObject(out, depth + 1);
        return;
      case '[':
        ReadArray(out, depth + 1);
        return;
      case '"': {
        // The string is created first and filled in place, which spares a copy of long texts.
        out = json(json::value_t::string);
        ReadString(out.get_ref<std::string&>());
        return;
      }
      case 't':
        ReadLiteral("true");
        out = true;
        return;
      case 'f':
        ReadLiteral("false");
        out = false;
        return;
      case 'n':
        ReadLiteral("null");
        out = nullptr;
        return;
      default:
        // A closing bracket also lands in this branch and fails, which is how `[1,]` is rejected.
        if (*at_ == '-' || (*at_ >= '0' && *at_ <= '9')) {
          ReadNumber(out);
          return;
        }
        Fail("syntax error while parsing value - invalid literal");
    }
  }

  // Every nested container costs stack frames, so this limit is what bounds the recursion. A depth
  // equal to kMaxJsonDepth still passes.
  void CheckDepth(int depth) const {
    if (depth > kMaxJsonDepth) {
      Fail("syntax error while parsing value - nested deeper than " +
           std::to_string(kMaxJsonDepth) + " levels");
    }
  }

  void ReadObject(json& out, int depth) {
    CheckDepth(depth);
    ++at_;  // '{'
    out = json(json::value_t::object);
    json::object_t& members = out.get_ref<json::object_t&>();
    SkipSpace();
    // The empty object is settled before the loop because the loop demands a key on every pass;
    // for that reason `{"a":1,}` fails at the brace.
    if (at_ != end_ && *at_ == '}') {
      ++at_;
      return;
    }
    std::string key;
    for (;;) {
      if (at_ == end_ || *at_ != '"') Fail("syntax error while parsing object key - expected string");
      // ReadString appends, so the reused buffer must be emptied or keys would run together.
      key.clear();
      ReadString(key);
      SkipSpace();
      Expect(':', "':' after an object key");
      SkipSpace();
      // Keys mostly come sorted, so the end is the likely place; a key seen
      // before keeps its place and takes the later value.
      auto slot = members.try_emplace(members.end(), key);
      // For `{"a":1,"a":2}` the slot is the existing one and 2 replaces 1. The slot stays valid
      // during the recursion, as nested reads change the nested value and not this map.
      ReadValue(slot->second, depth);
      SkipSpace();
      if (at_ != end_ && *at_ == ',') {
        ++at_;
        SkipSpace();
        continue;
      }
      Expect('}', "',' or '}' in an object");
      return;
    }
  }

  void ReadArray(json& out, int depth) {
    CheckDepth(depth);
    ++at_;  // '['
    out = json(json::value_t::array);
    json::array_t& elements = out.get_ref<json::array_t&>();
    SkipSpace();
    if (at_ != end_ && *at_ == ']') {
      ++at_;
      return;
    }
    for (;;) {
      // A null element is added and then filled in place. The reference holds because nested reads
      // do not grow this array.
      elements.emplace_back();
      ReadValue(elements.back(), depth);
      SkipSpace();
      if (at_ != end_ && *at_ == ',') {
        ++at_;
        SkipSpace();
        continue;
      }
      Expect(']', "',' or ']' in an array");
      return;
    }
  }

  // Checks the word alone, not what follows it: `[truex]` gets past here and fails where ',' or
  // ']' is expected.
  void ReadLiteral(std::string_view word) {
    if (static_cast<size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
      Fail("syntax error while parsing value - invalid literal");
    }
    at_ += word.size();
  }

  // The byte at `at_ + i` as unsigned, or 0x100 past the end (never valid).
  unsigned Byte(std::ptrdiff_t i) const {
    return at_ + i < end_ ? static_cast<unsigned char>(at_[i]) : 0x100u;
  }

  // Appends one multi-byte UTF-8 sequence starting at at_, which must be
  // well formed (no overlong forms, no surrogates, nothing above U+10FFFF).
  void CopyUtf8(std::string& out) {
    // Byte gives 0x100 past the end, which lies outside every range below, so a sequence cut off
    // by the end of the text needs no test of its own.
    const unsigned lead = Byte(0);
    auto in = [&](std::ptrdiff_t i, unsigned low, unsigned high) {
      const unsigned b = Byte(i);
      return b >= low && b <= high;
    };
    // Stays 0 for an ill-formed sequence, including a lead byte that no branch takes, such as a
    // stray continuation byte 0x80..0xBF.
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = in(1, 0x80, 0xBF) ? 2 : 0;
    } else if (lead == 0xE0) {
      length = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      length = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    } else if (lead == 0xED) {
      // A second byte from 0xA0 up would encode U+D800 and above, the surrogates.
      length = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    } else if (lead == 0xF0) {
      length = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      length = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    } else if (lead == 0xF4) {
      // F4 8F BF BF is U+10FFFF, the highest code point.
      length = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (length == 0) Fail("syntax error while parsing value - invalid string: ill-formed UTF-8 byte");
    out.append(at_, static_cast<size_t>(length));
    at_ += length;
  }

  // Expects at_ on the first digit and moves it after all four are read, so an error points at the
  // first digit. For 00e9 the value runs 0, 0, 14, 233.
  unsigned ReadHex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned b = Byte(i);
      unsigned digit = 0;
      if (b >= '0' && b <= '9') {
        digit = b - '0';
      } else if (b >= 'a' && b <= 'f') {
        digit = b - 'a' + 10;
      } else if (b >= 'A' && b <= 'F') {
        digit = b - 'A' + 10;
      } else {
        Fail("syntax error while parsing value - invalid string: '\\u' must be followed by 4 hex digits");
      }
      value = value * 16 + digit;
    }
    at_ += 4;
    return value;
  }

  // U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9. The caller has
  // already ruled out lone surrogates, so they are not tested here.
  static void AppendCodePoint(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  void ReadEscape(std::string& out) {
    ++at_;  // '\\'
    if (at_ == end_) Fail("syntax error while parsing value - invalid string: unfinished escape");
    // The cursor moves past the letter at once because ReadHex4 must start on the first digit; the
    // default branch steps back so that the error points at the letter.
    const char c = *at_++;
    switch (c) {
      case '"': out.push_back('"'); return;
      case '\\': out.push_back('\\'); return;
      case '/': out.push_back('/'); return;
      case 'b': out.push_back('\b'); return;
      case 'f': out.push_back('\f'); return;
      case 'n': out.push_back('\n'); return;
      case 'r': out.push_back('\r'); return;
      case 't': out.push_back('\t'); return;
      case 'u': {
        unsigned cp = ReadHex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (Byte(0) != '\\' || Byte(1) != 'u') {
            Fail("syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          }
          at_ += 2;
          const unsigned low = ReadHex4();
          if (low < 0xDC00 || low > 0xDFFF) {
            Fail("syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          Fail("syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
        }
        AppendCodePoint(out, cp);
        return;
      }
      default:
        --at_;
        Fail("syntax error while parsing value - invalid string: forbidden character after backslash");
    }
  }

  // at_ is on the opening quote; leaves it after the closing one.
  void ReadString(std::string& out) {
    ++at_;
    for (;;) {
      // Plain ASCII is gathered into a run and appended in one go; the scan stops at bytes that
      // need a decision, and a new run starts after each of them.
      const char* run = at_;
      while (at_ != end_) {
        const unsigned char c = static_cast<unsigned char>(*at_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++at_;
      }
      out.append(run, static_cast<size_t>(at_ - run));
      if (at_ == end_) Fail("syntax error while parsing value - invalid string: missing closing quote");
      const unsigned char c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return;
      }
      if (c == '\\') {
        ReadEscape(out);
      } else if (c < 0x20) {
        Fail("syntax error while parsing value - invalid string: control character must be escaped");
      } else {
        CopyUtf8(out);
      }
    }
  }

  void Digits() {
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
  }

  // Walks the JSON grammar first and converts afterwards, because from_chars alone is laxer and
  // would take leading zeros, for example.
  void ReadNumber(json& out) {
    const char* start = at_;
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    if (at_ == end_ || *at_ < '0' || *at_ > '9') {
      Fail("syntax error while parsing value - invalid number; expected digit after '-'");
    }
    if (*at_ == '0') {
      // Nothing more is read after a leading zero, so in `01` the 1 is left over and fails as
      // unexpected text.
      ++at_;
    } else {
      Digits();
    }
    bool integral = true;
    if (at_ != end_ && *at_ == '.') {
      integral = false;
      ++at_;
      if (at_ == end_ || *at_ < '0' || *at_ > '9') {
        Fail("syntax error while parsing value - invalid number; expected digit after '.'");
      }
      Digits();
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      integral = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || *at_ < '0' || *at_ > '9') {
        Fail("syntax error while parsing value - invalid number; expected digit after exponent sign");
      }
      Digits();
    }
    // As the library: an integer that fits is signed when negative and
    // unsigned otherwise; anything else is a double.
    if (integral) {
      // 5 is stored as unsigned and -5 as signed. 18446744073709551615 still fits; one more does
      // not and falls through to the double below.
      if (negative) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(start, at_, value);
        if (error == std::errc() && end == at_) {
          out = static_cast<json::number_integer_t>(value);
          return;
        }
      } else {
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(start, at_, value);
        if (error == std::errc() && end == at_) {
          out = static_cast<json::number_unsigned_t>(value);
          return;
        }
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(start, at_, value);
    if (error != std::errc() || end != at_) {
      // Out of range either way: strtod tells an underflow (a finite value)
      // from an overflow.
      const std::string token(start, at_);
      // from_chars leaves `value` unchanged when out of range, so the token is converted again;
      // the copy supplies the terminating NUL that strtod needs. 1e-400 comes back finite and is
      // kept, 1e400 comes back infinite and is refused below.
      value = std::strtod(token.c_str(), nullptr);
    }
    if (!std::isfinite(value)) {
      // This is not a parse_error; a caller has to catch json::exception to cover both kinds.
      throw json::out_of_range::create(406, "number overflow parsing '" + std::string(start, at_) + "'",
                                       nullptr);
    }
    out = static_cast<json::number_float_t>(value);
  }

  // Kept for the error position. begin_ <= at_ <= end_ holds throughout, and end_ itself must not
  // be read, hence the tests before each dereference.
  const char* begin_;
  const char* at_;
  const char* end_;
};

}  // namespace

// The result owns its strings, so `text` is needed only during the call.
nlohmann::json ParseJson(std::string_view text) { return JsonParser(text).Parse(); }
