/*
 * Finishes the cells the inline writers cannot, each function reserving room before it stores and
 * returning the place just past the cell's comma, where the inline cells go on.
 */
#include "stats/StatRowCursor.h"

#include <string>

char* StatRowCursor::LongText(StatOutputFile& file, char* at, std::string_view text) {
  // Covers the text, its comma and a fresh ROW_ROOM, so the inline cells that follow still need no
  // check.
  at = file.RoomPast(at, text.size() + 1 + ROW_ROOM);
  // An empty view may carry no address at all.
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at[text.size()] = ',';
  return at + text.size() + 1;
}

char* StatRowCursor::OtherTime(StatOutputFile& file, char* at, DayTimeText& days,
                               int64_t time) {
  // When neither holds, the time's text may have another length, so LongText measures it.
  if (days.Holds(time) || days.Keep(time)) {
    at = file.RoomPast(at, TIME_TEXT_SIZE + 1 + ROW_ROOM);
    days.WriteHeld(at, time);
    at[TIME_TEXT_SIZE] = ',';
    return at + TIME_TEXT_SIZE + 1;
  }
  std::string text;
  AppendTimeText(text, time);
  return LongText(file, at, text);
}

char* StatRowCursor::KeepTime(StatOutputFile& file, char* at, int64_t time, KeptTimeText& kept) {
  // Not through the row's day, which the row's other times are likely on.
  char text[TIME_TEXT_SIZE];
  // A time without this fixed-size form leaves kept unchanged and is formatted again next time.
  if (WriteTimeText(text, time) != nullptr) {
    kept.time = time;
    std::memcpy(kept.text, text, TIME_TEXT_SIZE);
    return LongText(file, at, std::string_view(text, TIME_TEXT_SIZE));
  }
  std::string general;
  AppendTimeText(general, time);
  return LongText(file, at, general);
}

// Reached when WriteDoubleText returns null; room is reserved by the text's actual length.
char* StatRowCursor::OtherFixed2(StatOutputFile& file, char* at, double value) {
  std::string text;
  AppendDoubleText(text, value);
  return LongText(file, at, text);
}
