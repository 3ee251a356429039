/*
 * Converts chamber masks between their word and text forms, position 1 being the first character.
 */
#include "model/ChamberMask.h"

#include "model/Equipment.h"
#include "model/ReaderUtil.h"

static_assert(ChamberMask::kPositions == Equipment::kChamberPositions,
              "a chamber mask covers every chamber position of an equipment");

ChamberMask ChamberMask::FromText(std::string_view text) {
  uint32_t bits = 0;
  // Runs through all 18 positions even for a shorter text, so that its characters still land on
  // their own bits: "101" gives 131072 + 32768 = 163840.
  for (int i = 0; i < kPositions; ++i) {
    const bool on = static_cast<size_t>(i) < text.size() && text[static_cast<size_t>(i)] == '1';
    bits = (bits << 1) | (on ? 1u : 0u);
  }
  return ChamberMask(bits);
}

std::string ChamberMask::ToText() const {
  std::string text(kPositions, '0');
  for (int i = 0; i < kPositions; ++i) {
    if (Has(i + 1)) text[static_cast<size_t>(i)] = '1';
  }
  return text;
}

void ChamberMask::WriteText(char* out) const {
  for (int i = 0; i < kPositions; ++i) out[i] = Has(i + 1) ? '1' : '0';
  out[kPositions] = '\0';
}

// Weights depend on the text's length here: "101" gives 5.
int ChamberMaskToInt(const std::string& text) { return static_cast<int>(BitStringToInt(text)); }
