/*
 * Checks a mask of 18 chamber positions in its three forms: a set of positions, an 18-character
 * text and a number. The helper Of builds masks position by position, and the cases go from mask
 * to bits and text and back again. Position p is bit 18 - p, so position 1 is worth 131072 and
 * position 18 is worth 1.
 */
#include "model/ChamberMask.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace chamber_mask_test {

namespace {

ChamberMask Of(std::initializer_list<int> positions) {
  ChamberMask mask;
  for (int p : positions) mask.Add(p);
  return mask;
}

TEST(ChamberMask, PositionsAreBitsReadFirstCharacterFirst) {
  struct Case {
    std::initializer_list<int> positions;
    const char* text;
    uint32_t value;
  };
  const Case cases[] = {
      {{}, "000000000000000000", 0},
      {{1}, "100000000000000000", 131072},
      {{18}, "000000000000000001", 1},
      {{1, 2, 5}, "110010000000000000", 131072 + 65536 + 8192},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
       "111111111111111111",
       262143},
      // Positions outside 1 to 18 are no chambers of a mask.
      {{0, 19, -1, 3}, "001000000000000000", 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChamberMask mask = Of(c.positions);
    EXPECT_EQ(mask.Bits(), c.value);
    EXPECT_EQ(mask.ToText(), c.text);
    EXPECT_EQ(ChamberMask::FromText(c.text), mask);
    EXPECT_EQ(ChamberMaskToInt(c.text), static_cast<int>(c.value));
    char field[ChamberMask::kTextSize + 1];
    // The marker sits one past the kTextSize bytes. It can survive the writing of 18 characters
    // and a terminator because kTextSize counts the terminator too.
    field[ChamberMask::kTextSize] = 'x';
    mask.WriteText(field);
    EXPECT_EQ(std::string(field), c.text);
    EXPECT_EQ(field[ChamberMask::kTextSize], 'x');  // nothing written beyond the terminator
  }
}

TEST(ChamberMask, ReadingTexts) {
  // The mask reads its 18 characters; the value reads the whole text.
  EXPECT_EQ(ChamberMask::FromText("1").Bits(), 131072u);
  EXPECT_EQ(ChamberMask::FromText("").Bits(), 0u);
  // Only '1' counts: positions 2, 4 and 18.
  EXPECT_EQ(ChamberMask::FromText("x1?1 0000000000001").Bits(), 65536u + 16384u + 1u);
  EXPECT_EQ(ChamberMask::FromText("0000000000000000011").Bits(), 1u);
  // The value aligns a short text to the right, so "1" is 1, while FromText fills from position 1
  // and gives 131072.
  EXPECT_EQ(ChamberMaskToInt("1"), 1);
  EXPECT_EQ(ChamberMaskToInt("110"), 6);
  EXPECT_EQ(ChamberMaskToInt(""), 0);
}

TEST(ChamberMask, SetOperations) {
  const ChamberMask a = Of({1, 2, 5});
  const ChamberMask b = Of({2, 7});
  EXPECT_EQ(a | b, Of({1, 2, 5, 7}));
  EXPECT_EQ(a & b, Of({2}));
  EXPECT_EQ(a - b, Of({1, 5}));
  EXPECT_TRUE((a - a).IsEmpty());
  EXPECT_TRUE(a.Has(5));
  EXPECT_FALSE(a.Has(0));
  ChamberMask c = a;
  c.Remove(2);
  EXPECT_EQ(c, Of({1, 5}));
  // Bits above the 18 positions are dropped when a mask is built from a number.
  EXPECT_EQ(ChamberMask(0xFFFFFFFFu).Bits(), ChamberMask::kAllBits);
}

}  // namespace

}  // namespace chamber_mask_test
