#pragma once
// The kernel's minimal string. length counts the terminator, so an empty
// string has length 1; every empty string shares one static buffer.
#include <cstdint>

class ATString {
 public:
  ATString();
  explicit ATString(const char* text);
  ATString(const ATString& other);
  ATString& operator=(const ATString& other);
  ~ATString();

  // Range-checked: an index outside [0, length) is a kernel error.
  char operator[](int i) const;
  bool operator==(const ATString& other) const;
  bool isEmpty() const { return length_ <= 1; }
  int length() const { return length_; }
  const char* c_str() const { return chars_; }
  uint32_t hash() const;

 private:
  void assign(const char* text);
  void release();

  int length_;
  char* chars_;
};
