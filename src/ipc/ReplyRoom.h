#pragma once
// Keeps a query's reply from outgrowing what the socket can carry while it
// is built. A request may name one group or tool thousands of times, and
// every name adds its rows again: a few megabytes of names can ask for
// gigabytes of rows. The handlers check before each name's rows, so a reply
// holds at most one name's rows past the point where it is surely too long;
// the server then refuses the request with the size reached, as it refuses
// a finished reply that is too long.
#include <cstddef>
#include <stdexcept>

#include "ipc/ReplyRecords.h"

class IpcChannel;

// Thrown by a query handler whose reply would be longer than the channel
// may send; the server answers the request with the message and "01".
class ReplyTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ReplyTooLarge when rows rows, each at least minRowBytes long, are
// more than the channel may send.
void CheckReplyRoom(const IpcChannel& channel, size_t rows, size_t minRowBytes);

// Half of what a row whose every text is empty and every number 0 adds to
// the reply's text: no row is shorter, whatever its fields' defaults.
template <class Reply>
size_t MinRowBytes() {
  static const size_t bytes = [] {
    Reply one;
    one.rows_.resize(1);
    Reply two;
    two.rows_.resize(2);
    return (Reply::ToText(two).size() - Reply::ToText(one).size()) / 2;
  }();
  return bytes;
}

template <class Row, const char* Key>
void CheckReplyRoom(const IpcChannel& channel, const RowListReply<Row, Key>& reply) {
  CheckReplyRoom(channel, reply.rows_.size(), MinRowBytes<RowListReply<Row, Key>>());
}

// The same for a lot table: half of what a lot of empty texts and zeros adds.
size_t MinQueueLotBytes();

template <const char* Key>
void CheckReplyRoom(const IpcChannel& channel, const QueueLotReply<Key>& reply) {
  CheckReplyRoom(channel, reply.lots_.lot_id_.size(), MinQueueLotBytes());
}
