/*
 * Connects to a Unix-domain stream socket and exchanges length-prefixed messages over it. Connect
 * keeps the descriptor only when the peer runs as this process's effective user. WriteMessage
 * sends the length and the text together; both ReadMessage forms and ReadReply go through
 * ReadFramed, which has ReadSome fetch the length and then the rest of the text. Reads and writes
 * try the transfer first and call waitReady only when it would block, against one absolute
 * deadline per message.
 */
#include "platform/LocalSocket.h"
#include "platform/SocketError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Waits until the socket is ready for `events` or the deadline passes;
// true when ready (also on hang-up, which the next call then reports).
bool waitReady(int fd, short events, int64_t deadline_ms) {
  // The time left is worked out anew on each pass, so waits cut short by signals do not add up
  // beyond the deadline.
  for (;;) {
    const int64_t left = deadline_ms - monotonicMs();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    // The cap keeps the wait within poll's int; if it runs out before the deadline, poll gives 0
    // and the loop waits again.
    const int ready = ::poll(&entry, 1, static_cast<int>(left > 1000000 ? 1000000 : left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the call itself reports it
  }
}

}  // namespace

int64_t monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345678901 ns give 12345.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t effectiveUid() {
  static const int64_t uid = static_cast<int64_t>(::geteuid());
  return uid;
}

std::string socketFolder() { return "/tmp/zelmoria-" + std::to_string(effectiveUid()); }

std::string socketPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

bool prepareSocketFolder(const std::string& folder, std::string* error) {
  // EEXIST is no success yet: whatever already bears the name must pass the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    setSocketError(error, socketErrnoText(("cannot create " + folder).c_str()));
    return false;
  }
  struct stat info {};
  // lstat: a link planted under the name must not lead the sockets elsewhere.
  if (::lstat(folder.c_str(), &info) != 0) {
    setSocketError(error, socketErrnoText(("cannot read " + folder).c_str()));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    setSocketError(error, folder + " is not a folder");
    return false;
  }
  if (static_cast<int64_t>(info.st_uid) != effectiveUid()) {
    setSocketError(error, folder + " belongs to another user");
    return false;
  }
  // Mode 0755 passes, 0775 does not; an existing folder's mode is left as it is.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    setSocketError(error, folder + " is writable by other users");
    return false;
  }
  return true;
}

// Takes over the descriptor. Without the self check, Close would destroy the very connection being
// kept; the source is set to -1 so that its destructor does not close it.
LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Resetting to -1 lets the destructor follow an explicit Close without closing a number the system
// may have given out again.
void LocalSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t LocalSocket::PeerUid() const {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // The kernel supplies these credentials, not the peer's messages. Widening the unsigned id to 64
  // bits keeps -1 apart from real ids.
  if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return static_cast<int64_t>(credentials.uid);
}

// Drops any earlier connection first, even if the new one then fails; every result but kConnected
// leaves the object closed.
LocalSocket::ConnectResult LocalSocket::Connect(const std::string& path, std::string* error) {
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy below includes the terminating zero, so a path must be at least one byte shorter than
  // sun_path.
  if (path.size() >= sizeof(address.sun_path)) {
    setSocketError(error, "socket path too long: " + path);
    return ConnectResult::kFailed;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking, so that a full backlog answers at once instead of
  // waiting; every read and write below waits with its own deadline.
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) {
    setSocketError(error, socketErrnoText("socket"));
    return ConnectResult::kFailed;
  }
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // Saved at once, because building the text and closing the descriptor may change errno before
    // the result is chosen.
    const int code = errno;
    setSocketError(error, socketErrnoText(("connect " + path).c_str()));
    Close();
    if (code == ENOENT || code == ECONNREFUSED) return ConnectResult::kNoListener;
    if (code == EAGAIN) return ConnectResult::kBusy;
    return ConnectResult::kFailed;
  }
  // An unreadable peer gives -1, which matches no effective id, so it is refused too.
  const int64_t uid = PeerUid();
  if (uid != effectiveUid()) {
    setSocketError(error, "peer of user " + std::to_string(uid) + " refused on " + path);
    Close();
    return ConnectResult::kRefusedPeer;
  }
  return ConnectResult::kConnected;
}

// After a failure part of the message may already be on the stream, and the descriptor stays open:
// the connection cannot carry another message from its start.
bool LocalSocket::WriteMessage(std::string_view text, int timeout_ms, std::string* error) {
  if (fd_ < 0) {
    setSocketError(error, "not connected");
    return false;
  }
  if (text.size() > kMaxMessageBytes) {
    setSocketError(error, "message of " + std::to_string(text.size()) + " bytes is above the limit");
    return false;
  }
  // The limit checked above makes the narrowing lossless. A text of 5 bytes gets the head 0, 0, 0,
  // 5.
  const uint32_t length = htonl(static_cast<uint32_t>(text.size()));
  char head[4];
  std::memcpy(head, &length, sizeof(head));
  const int64_t deadline = monotonicMs() + timeout_ms;
  iovec parts[2] = {{head, sizeof(head)}, {const_cast<char*>(text.data()), text.size()}};
  size_t index = 0;
  while (index < 2) {
    if (parts[index].iov_len == 0) {
      ++index;
      continue;
    }
    msghdr message{};
    message.msg_iov = &parts[index];
    message.msg_iovlen = 2 - index;
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE; MSG_DONTWAIT keeps the
    // deadline in force for a blocking descriptor passed to the constructor.
    const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!waitReady(fd_, POLLOUT, deadline)) {
          setSocketError(error, "write timed out");
          return false;
        }
        continue;
      }
      setSocketError(error, socketErrnoText("write"));
      return false;
    }
    // A send may stop anywhere. With a 10-byte text and 7 bytes sent, the head uses 4, the text's
    // start moves on by 3 and 7 bytes remain. An empty text is stepped over here.
    size_t left = static_cast<size_t>(sent);
    while (index < 2 && left >= parts[index].iov_len) {
      left -= parts[index].iov_len;
      parts[index].iov_len = 0;
      ++index;
    }
    if (index < 2) {
      parts[index].iov_base = static_cast<char*>(parts[index].iov_base) + left;
      parts[index].iov_len -= left;
    }
  }
  return true;
}

// Asks for all the free room but stops once at_least is reached. at_least must not exceed size;
// done is valid on failure too, and ReadFramed relies on that.
LocalSocket::ReadResult LocalSocket::ReadSome(char* data, size_t size, size_t at_least,
                                              int64_t deadline_ms, size_t& done,
                                              std::string* error) {
  done = 0;
  while (done < at_least) {
    const ssize_t got = ::recv(fd_, data + done, size - done, MSG_DONTWAIT);
    if (got > 0) {
      done += static_cast<size_t>(got);
      continue;
    }
    if (got == 0) {
      setSocketError(error, "connection closed");
      return ReadResult::kClosed;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitReady(fd_, POLLIN, deadline_ms)) {
        setSocketError(error, "read timed out");
        return ReadResult::kTimedOut;
      }
      continue;
    }
    setSocketError(error, socketErrnoText("read"));
    return ReadResult::kFailed;
  }
  return ReadResult::kMessage;
}

LocalSocket::ReadResult LocalSocket::ReadMessage(std::string& text, int timeout_ms,
                                                 std::string* error) {
  return ReadMessage(text, kMaxMessageBytes, timeout_ms, error);
}

LocalSocket::ReadResult LocalSocket::ReadMessage(std::string& text, uint32_t max_bytes,
                                                 int timeout_ms, std::string* error) {
  return ReadFramed(text, max_bytes, timeout_ms, false, error);
}

LocalSocket::ReadResult LocalSocket::ReadReply(std::string& text, int timeout_ms,
                                               std::string* error) {
  return ReadFramed(text, kMaxMessageBytes, timeout_ms, true, error);
}

// One deadline covers the length and the whole text, so a peer sending in small pieces cannot
// stretch it. On any failure text is left empty.
LocalSocket::ReadResult LocalSocket::ReadFramed(std::string& text, uint32_t max_bytes,
                                                int timeout_ms, bool wait_first,
                                                std::string* error) {
  text.clear();
  if (fd_ < 0) {
    setSocketError(error, "not connected");
    return ReadResult::kFailed;
  }
  const int64_t deadline = monotonicMs() + timeout_ms;
  // A time-out here is left to the read below, which reports it.
  if (wait_first) waitReady(fd_, POLLIN, deadline);
  // The length and the start of the text come in one read: most messages
  // are whole after it, which saves a call per message.
  constexpr size_t kFirstRead = 16 * 1024;
  char first[kFirstRead];
  size_t got = 0;
  ReadResult result = ReadSome(first, sizeof(first), 4, deadline, got, error);
  if (result != ReadResult::kMessage) {
    // A close after 1 to 3 bytes of the length is a cut message; with no byte it is a plain close.
    return result == ReadResult::kClosed && got > 0 ? ReadResult::kTruncated : result;
  }
  uint32_t length = 0;
  std::memcpy(&length, first, sizeof(length));
  length = ntohl(length);
  if (length > max_bytes) {
    setSocketError(error, "message length " + std::to_string(length) + " is above the limit of " +
                        std::to_string(max_bytes));
    return ReadResult::kTooLong;
  }
  // Bytes beyond this message belong to none (a connection carries one
  // message each way): they are dropped.
  size_t have = std::min<size_t>(got - 4, length);
  text.assign(first + 4, have);
  // The text grows with the bytes that arrive, a step at a time: four bytes
  // of length alone do not make the reader hold the whole size.
  while (have < length) {
    const size_t step = std::min<size_t>(length - have, kReadStepBytes);
    text.resize(have + step);
    size_t done = 0;
    // Minimum and size are equal, so each step is filled exactly and nothing past the message is
    // read.
    result = ReadSome(text.data() + have, step, step, deadline, done, error);
    if (result != ReadResult::kMessage) {
      // The resized text may end in bytes that were not received, so it is dropped whole.
      text.clear();
      return result == ReadResult::kClosed ? ReadResult::kTruncated : result;
    }
    have += step;
  }
  return ReadResult::kMessage;
}

}  // namespace platform
