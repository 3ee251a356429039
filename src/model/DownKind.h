#pragma once
// The kind codes of downs: the position of the keyword in the list "SD",
// "ENG", "UD", "NST", "TG", "CR", "NOT_DEFINED". The same list names the kinds
// when they are written out, so codes and names must stay in this order.
#include <string_view>

enum DownKind : int {
  DOWN_SD = 0,
  DOWN_ENG = 1,
  DOWN_UD = 2,
  DOWN_NST = 3,
  DOWN_TG = 4,
  DOWN_CR = 5,
  DOWN_NOT_DEFINED = 6,
};

inline constexpr std::string_view kDownKindNames[] = {"SD", "ENG", "UD", "NST",
                                                      "TG", "CR", "NOT_DEFINED"};

// The keyword of a kind code; "NOT_DEFINED" for a code outside 0 to 6.
inline std::string_view DownKindName(int kind) {
  return kind >= DOWN_SD && kind <= DOWN_NOT_DEFINED ? kDownKindNames[kind]
                                                     : kDownKindNames[DOWN_NOT_DEFINED];
}

// The position of a DOWN_TYPE text among "SD" to "CR" (exact and
// case-sensitive), -1 when it is none of them. "NOT_DEFINED" is a name only:
// as a text it matches nothing.
inline int DownKindPosition(std::string_view text) {
  for (int kind = DOWN_SD; kind <= DOWN_CR; ++kind) {
    if (text == kDownKindNames[kind]) return kind;
  }
  return -1;
}
