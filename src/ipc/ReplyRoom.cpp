/*
 * Refuses a growing reply by its row count times a least row size.
 */
#include "ipc/ReplyRoom.h"

#include <string>

#include "factory/QueueLot.h"
#include "ipc/IpcChannel.h"
#include "ipc/QueueLotJson.h"

void CheckReplyRoom(const IpcChannel& channel, size_t rows, size_t minRowBytes) {
  const size_t limit = channel.GetMaxReplyBytes();
  // Dividing the limit keeps this test from overflowing: with a limit of 1000 and 300 bytes a row,
  // 3 rows pass and 4 throw.
  if (minRowBytes == 0 || rows <= limit / minRowBytes) return;
  throw ReplyTooLarge("reply of more than " + std::to_string(rows * minRowBytes) +
                      " bytes is above the limit of " + std::to_string(limit));
}

size_t MinQueueLotBytes() {
  static const size_t bytes = [] {
    QueueLot lots;
    auto add = [&lots] {
      QueueLot::ForEachKey([&lots](const char*, auto member) { (lots.*member).emplace_back(); });
    };
    add();
    std::string one;
    AppendQueueLotText(one, lots);
    add();
    std::string two;
    AppendQueueLotText(two, lots);
    // Subtracting cancels whatever both tables write once.
    return (two.size() - one.size()) / 2;
  }();
  return bytes;
}
