#pragma once
// Reads a JSON text into the library's value, accepting exactly the texts the
// library's own strict parser accepts and giving the same value for each
// (the same number types, the last of two equal keys), several times faster:
// every message of the agent channel goes through it.
//
// A text that is not JSON throws the library's parse_error (id 101); a
// number beyond the double range its out_of_range (id 406), as the library
// does. One limit is this reader's own: values nested deeper than
// kMaxJsonDepth are refused with parse error 101, so a hostile message can
// never exhaust the stack.
#include <string_view>

#include <nlohmann/json.hpp>

inline constexpr int kMaxJsonDepth = 512;

nlohmann::json ParseJson(std::string_view text);
