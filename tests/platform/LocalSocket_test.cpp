/*
 * Exercises the local socket layer: the checks on the socket folder, messages framed by a
 * four-byte length, and a server that clients reach through a socket file. The read tests use
 * connected pairs from socketpair, where a raw descriptor writes exact bytes and a LocalSocket at
 * the other end must report how the read ended. The server tests work in a temporary folder of
 * their own, so fixed names such as srv do not collide. Time-outs are in milliseconds, and threads
 * play the peers that must act while the main thread waits.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/LocalServer.h"
#include "platform/LocalSocket.h"

namespace local_socket_test {

namespace {

using platform::LocalServer;
using platform::LocalSocket;

// A fresh folder under /tmp, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/local_socket_test_XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a string literal.
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Puts the length in front, highest byte first: 5 becomes 00 00 00 05. The length is passed apart
// from the body so that a case can announce more than it sends, as in Framed(10, "abc").
std::string Framed(uint32_t length, const std::string& body) {
  const unsigned char head[4] = {static_cast<unsigned char>(length >> 24),
                                 static_cast<unsigned char>(length >> 16),
                                 static_cast<unsigned char>(length >> 8),
                                 static_cast<unsigned char>(length)};
  // The explicit count of 4 keeps the zero bytes; without it the string would end at the first of
  // them.
  return std::string(reinterpret_cast<const char*>(head), 4) + body;
}

TEST(SocketFolderTest, OnlyAPrivateFolderOfThisUserIsUsed) {
  TempFolder temp;
  const std::string fresh = temp.path() + "/fresh";
  std::string error;
  ASSERT_TRUE(platform::prepareSocketFolder(fresh, &error)) << error;
  struct stat info {};
  // lstat describes the entry itself and would not follow a link.
  ASSERT_EQ(::lstat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::prepareSocketFolder(fresh, &error)) << "an existing private folder";

  const std::string open_to_all = temp.path() + "/open";
  ASSERT_EQ(::mkdir(open_to_all.c_str(), 0700), 0);
  // mkdir's mode is reduced by the process umask, while chmod sets the bits exactly, so the folder
  // really is open to all.
  ASSERT_EQ(::chmod(open_to_all.c_str(), 0777), 0);
  EXPECT_FALSE(platform::prepareSocketFolder(open_to_all, &error));
  EXPECT_NE(error.find("writable by other users"), std::string::npos) << error;

  const std::string group_writable = temp.path() + "/group";
  ASSERT_EQ(::mkdir(group_writable.c_str(), 0700), 0);
  // With 0770 other users have no access at all; write permission for the group alone is enough
  // for a refusal.
  ASSERT_EQ(::chmod(group_writable.c_str(), 0770), 0);
  EXPECT_FALSE(platform::prepareSocketFolder(group_writable, &error));

  const std::string link = temp.path() + "/link";
  // The target is the folder accepted above, so the refusal can only come from the path being a
  // link.
  ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
  EXPECT_FALSE(platform::prepareSocketFolder(link, &error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;

  EXPECT_NE(platform::socketFolder(), "/tmp/zelmoria-");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. Together with the line above it shows that something follows the prefix.
  EXPECT_EQ(platform::socketFolder().rfind("/tmp/zelmoria-", 0), 0u);
}

// One row for both table-driven read tests. The reply test does not pass max_bytes on, so its rows
// leave it 0.
struct ReadCase {
  const char* name;
  std::string bytes;        // what the peer writes
  bool close_after;         // false: the peer stays silent afterwards
  uint32_t max_bytes;
  LocalSocket::ReadResult expected;
  std::string text;
};

TEST(LocalSocketTest, ReadsOneFramedMessageOrSaysWhyNot) {
  using R = LocalSocket::ReadResult;
  const ReadCase cases[] = {
      {"whole message", Framed(5, "hello"), true, 64, R::kMessage, "hello"},
      {"empty message", Framed(0, ""), true, 64, R::kMessage, ""},
      {"message at the limit", Framed(4, "abcd"), true, 4, R::kMessage, "abcd"},
      {"closed before a byte", "", true, 64, R::kClosed, ""},
      {"length cut short", std::string("\0\0", 2), true, 64, R::kTruncated, ""},
      {"body cut short", Framed(10, "abc"), true, 64, R::kTruncated, ""},
      {"length above the limit", Framed(5, "hello"), true, 4, R::kTooLong, ""},
      {"huge length, nothing allocated", Framed(0xFFFFFFFFu, "x"), true, platform::kMaxMessageBytes,
       R::kTooLong, ""},
      {"peer stalls inside the body", Framed(10, "abc"), false, 64, R::kTimedOut, ""},
      {"peer stalls before a byte", "", false, 64, R::kTimedOut, ""},
  };
  for (const ReadCase& c : cases) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    LocalSocket reader(fds[0]);
    // The whole message is written before the read starts, in the same thread. This works because
    // these few bytes fit in the socket's buffer.
    ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    // Bytes already written stay readable after the close, and the reader then meets the end of
    // the stream. With the peer left open it can only run into its 100 ms time-out.
    if (c.close_after) ::close(fds[1]);
    // The old content must be gone after each outcome: the failing rows expect an empty text, not
    // "old" and not the part that arrived.
    std::string text = "old";
    std::string error;
    EXPECT_EQ(reader.ReadMessage(text, c.max_bytes, 100, &error), c.expected) << c.name << ": " << error;
    EXPECT_EQ(text, c.text) << c.name;
    if (!c.close_after) ::close(fds[1]);
  }
}

// A reply that waits before its first read ends the same ways, and takes a
// reply that comes late.
TEST(LocalSocketTest, AReplyIsReadLikeAnyMessageAndMayComeLate) {
  using R = LocalSocket::ReadResult;
  const ReadCase cases[] = {
      {"whole message", Framed(5, "hello"), true, 0, R::kMessage, "hello"},
      {"closed before a byte", "", true, 0, R::kClosed, ""},
      {"body cut short", Framed(10, "abc"), true, 0, R::kTruncated, ""},
      {"huge length", Framed(0xFFFFFFFFu, "x"), true, 0, R::kTooLong, ""},
      {"peer stalls before a byte", "", false, 0, R::kTimedOut, ""},
  };
  for (const ReadCase& c : cases) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    LocalSocket reader(fds[0]);
    std::thread peer([&] {
      // The delay lets the reader start waiting before a byte is there; 20 ms is well inside its
      // limit of 200 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()),
                static_cast<ssize_t>(c.bytes.size()));
      if (c.close_after) ::close(fds[1]);
    });
    std::string text = "old";
    std::string error;
    EXPECT_EQ(reader.ReadReply(text, 200, &error), c.expected) << c.name << ": " << error;
    EXPECT_EQ(text, c.text) << c.name;
    // The thread uses fds and c by reference, so it has to finish before the descriptor is closed
    // and the loop moves on.
    peer.join();
    if (!c.close_after) ::close(fds[1]);
  }
}

// The room of the text follows the bytes that arrive: a peer that announces
// the largest message and sends a few bytes makes the reader hold little.
TEST(LocalSocketTest, AnAnnouncedLengthIsNotHeldBeforeItsBytesArrive) {
  using R = LocalSocket::ReadResult;
  struct Case {
    const char* name;
    bool close_after;
    R expected;
  };
  const Case cases[] = {
      {"peer closes", true, R::kTruncated},
      {"peer stalls", false, R::kTimedOut},
  };
  // The announced length is exactly the maximum, so it is not refused as too long, and only 10
  // bytes of it follow.
  const std::string bytes = Framed(platform::kMaxMessageBytes, std::string(10, '{'));
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    LocalSocket reader(fds[0]);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (c.close_after) ::close(fds[1]);
    std::string text;
    EXPECT_EQ(reader.ReadMessage(text, 100, nullptr), c.expected) << c.name;
    EXPECT_EQ(text, "") << c.name;
    // The capacity is checked because an empty string can still hold a large buffer; size alone
    // would not show room reserved from the announced length.
    EXPECT_LE(text.capacity(), 2 * platform::kReadStepBytes) << c.name;
    if (!c.close_after) ::close(fds[1]);
  }
}

TEST(LocalSocketTest, ALargeMessageCrossesWhole) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  LocalSocket writer(fds[0]);
  LocalSocket reader(fds[1]);
  // 3 MiB and 7 bytes, 3145735 in all, so the length is not a multiple of a round block size.
  std::string big(3 * 1024 * 1024 + 7, 'x');
  // A different last byte reveals a tail that was lost or mixed up, which equal bytes would hide.
  big.back() = 'y';
  std::string received;
  // The reader needs its own thread: a message this large has to be drained while it is being
  // written.
  std::thread reading([&] { reader.ReadMessage(received, 5000, nullptr); });
  std::string error;
  EXPECT_TRUE(writer.WriteMessage(big, 5000, &error)) << error;
  // The join must precede the comparison, since the other thread fills received.
  reading.join();
  EXPECT_EQ(received, big);

  // Nobody reads: the write gives up at its time-out instead of hanging.
  EXPECT_FALSE(writer.WriteMessage(big, 50, &error));
  // The reader's end is still open, so the failure comes from the 50 ms limit and not from a
  // closed peer.
  EXPECT_EQ(error, "write timed out");
}

class LocalServerTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return temp_.path() + "/" + name; }
  TempFolder temp_;
};

TEST_F(LocalServerTest, AClientOfThisUserIsAcceptedAndAnswered) {
  LocalServer server;
  std::string error;
  // Listening comes before the client thread starts, so its Connect cannot arrive too early.
  ASSERT_TRUE(server.Listen(Path("srv"), &error)) << error;
  std::string reply;
  std::thread client([&] {
    LocalSocket socket;
    ASSERT_EQ(socket.Connect(Path("srv"), nullptr), LocalSocket::ConnectResult::kConnected);
    socket.WriteMessage("ping", 1000, nullptr);
    socket.ReadMessage(reply, 1000, nullptr);
  });
  LocalSocket accepted;
  ASSERT_EQ(server.Accept(2000, accepted, &error), LocalServer::AcceptResult::kAccepted) << error;
  // Both ends belong to this process, so the peer's user id must be its own effective one.
  EXPECT_EQ(accepted.PeerUid(), static_cast<int64_t>(::geteuid()));
  std::string request;
  EXPECT_EQ(accepted.ReadMessage(request, 1000, nullptr), LocalSocket::ReadResult::kMessage);
  accepted.WriteMessage("pong:" + request, 1000, nullptr);
  // reply is written by the client thread and may be read only after this join.
  client.join();
  EXPECT_EQ(reply, "pong:ping");

  EXPECT_EQ(server.Accept(20, accepted, &error), LocalServer::AcceptResult::kTimedOut);
  server.Close();
  // Close takes the socket file away with it, so a later client finds no listener.
  EXPECT_FALSE(std::filesystem::exists(Path("srv")));
  LocalSocket late;
  EXPECT_EQ(late.Connect(Path("srv"), nullptr), LocalSocket::ConnectResult::kNoListener);
}

TEST_F(LocalServerTest, AStaleSocketIsReplacedAndALiveOneLeftAlone) {
  // A socket file whose server is gone, as a crashed run leaves it.
  {
    // bind alone creates the socket file, and closing the descriptor does not remove it, so the
    // path stays behind with nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, Path("srv").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  ASSERT_TRUE(std::filesystem::exists(Path("srv")));
  LocalServer first;
  std::string error;
  ASSERT_TRUE(first.Listen(Path("srv"), &error)) << error;

  LocalServer second;
  EXPECT_FALSE(second.Listen(Path("srv"), &error));
  EXPECT_NE(error.find("in use by another run"), std::string::npos) << error;
  // The first server still owns its socket.
  std::thread client([&] {
    LocalSocket socket;
    EXPECT_EQ(socket.Connect(Path("srv"), nullptr), LocalSocket::ConnectResult::kConnected);
  });
  LocalSocket accepted;
  EXPECT_EQ(first.Accept(2000, accepted, &error), LocalServer::AcceptResult::kAccepted);
  client.join();

  // Another program listening without the lock is left alone too.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, Path("other").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Unlike the stale socket above, which was only bound, this one listens and therefore counts
    // as live.
    ASSERT_EQ(::listen(fd, 1), 0);
    LocalServer third;
    EXPECT_FALSE(third.Listen(Path("other"), &error));
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    ::close(fd);
  }

  first.Close();
  // The object whose Listen failed earlier can be used again once the first server has given up
  // the path.
  EXPECT_TRUE(second.Listen(Path("srv"), &error)) << error;
}

// The server's waits for a client, whatever time-out came before: a client
// already queued is taken even by a wait of 0, nobody there ends the wait
// near its time-out (never much later, never blocking for good), and a
// client that comes during the wait is taken then.
TEST_F(LocalServerTest, AnAcceptWaitsForItsOwnTimeOutOnly) {
  LocalServer server;
  std::string error;
  ASSERT_TRUE(server.Listen(Path("srv"), &error)) << error;
  const auto elapsed_ms = [](auto since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - since)
        .count();
  };
  struct Case {
    int timeout_ms;
    int connect_after_ms;  // -1: nobody; 0: queued before the wait
    LocalServer::AcceptResult expected;
  };
  // All rows run against one server, so their order matters: short waits follow long ones, such as
  // 0 and 40 after 3000, and a time-out left over from the row before would show.
  const Case cases[] = {
      {3000, 0, LocalServer::AcceptResult::kAccepted},
      {0, 0, LocalServer::AcceptResult::kAccepted},
      {0, -1, LocalServer::AcceptResult::kTimedOut},
      {150, -1, LocalServer::AcceptResult::kTimedOut},
      {3000, 100, LocalServer::AcceptResult::kAccepted},
      {40, -1, LocalServer::AcceptResult::kTimedOut},
      {0, -1, LocalServer::AcceptResult::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("timeout " + std::to_string(c.timeout_ms) + " ms, client after " +
                 std::to_string(c.connect_after_ms) + " ms");
    // Declared outside the if so that the queued connection stays open until Accept has taken it.
    LocalSocket early;
    if (c.connect_after_ms == 0) {
      ASSERT_EQ(early.Connect(Path("srv"), nullptr), LocalSocket::ConnectResult::kConnected);
    }
    // The thread is started for every row and returns at once when no late client is wanted, which
    // lets the join below be unconditional.
    std::thread late([&] {
      if (c.connect_after_ms <= 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.connect_after_ms));
      LocalSocket socket;
      EXPECT_EQ(socket.Connect(Path("srv"), nullptr), LocalSocket::ConnectResult::kConnected);
    });
    const auto start = std::chrono::steady_clock::now();
    // A new socket for each row, so that after a time-out IsOpen cannot reflect an earlier client.
    LocalSocket accepted;
    EXPECT_EQ(server.Accept(c.timeout_ms, accepted, &error), c.expected) << error;
    const auto waited = elapsed_ms(start);
    late.join();
    EXPECT_EQ(accepted.IsOpen(), c.expected == LocalServer::AcceptResult::kAccepted);
    if (c.expected == LocalServer::AcceptResult::kTimedOut) {
      // The 5 ms allow for rounding and timer precision. For the 40 ms row the wait must last from
      // 35 to under 940 ms, which a leftover 3000 would exceed.
      EXPECT_GE(waited, c.timeout_ms - 5);
      EXPECT_LT(waited, c.timeout_ms + 900) << "a shorter wait kept the last one's time-out";
    } else if (c.connect_after_ms > 0) {
      // A client that connects after 100 ms cannot have been accepted before about 95 ms.
      EXPECT_GE(waited, c.connect_after_ms - 5);
    }
  }
}

}  // namespace

}  // namespace local_socket_test
