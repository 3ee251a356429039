#include "platform/LocalServer.h"
#include "platform/SocketError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

bool LocalServer::Listen(const std::string& path, std::string* error) {
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    setSocketError(error, "socket path too long: " + path);
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  const std::string lock_path = path + ".lock";
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    setSocketError(error, socketErrnoText("cannot open " + lock_path));
    return false;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    setSocketError(error, path + " is in use by another run");
    ::close(lock_fd_);
    lock_fd_ = -1;
    return false;
  }
  // Not locked: a socket file there is stale, unless something else listens.
  LocalSocket probe;
  if (probe.Connect(path, nullptr) == LocalSocket::ConnectResult::kConnected) {
    setSocketError(error, path + " is in use by another program");
    Close();
    return false;
  }
  probe.Close();
  ::unlink(path.c_str());

  // Blocking: Accept lets the kernel wait for a client, bounded by the
  // listener's receive time-out.
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    setSocketError(error, socketErrnoText("socket"));
    Close();
    return false;
  }
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd_, 8) != 0) {
    setSocketError(error, socketErrnoText("cannot listen on " + path));
    Close();
    return false;
  }
  path_ = path;
  return true;
}

LocalServer::AcceptResult LocalServer::Accept(int timeout_ms, LocalSocket& client,
                                              std::string* error) {
  client.Close();
  if (fd_ < 0) {
    setSocketError(error, "not listening");
    return AcceptResult::kFailed;
  }
  const int64_t deadline = monotonicMs() + timeout_ms;
  // The server mostly waits for its agent: one accept that the kernel holds
  // until a client comes or the time-out passes is one call per connection.
  // An interrupted wait goes on below for the rest of the time.
  if (timeout_ms > 0 && SetAcceptTimeout(timeout_ms)) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return CheckPeer(LocalSocket(fd), client, error);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      setSocketError(error, "no client");
      return AcceptResult::kTimedOut;
    }
    if (errno != EINTR && errno != ECONNABORTED) {
      setSocketError(error, socketErrnoText("accept"));
      return AcceptResult::kFailed;
    }
  }
  // A client is in the queue once poll says so (a connection stays queued
  // even when its client closes), so the accept after it does not block.
  for (;;) {
    const int64_t left = deadline - monotonicMs();
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready < 0 && errno != EINTR) {
      setSocketError(error, socketErrnoText("poll"));
      return AcceptResult::kFailed;
    }
    if (ready > 0) {
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) return CheckPeer(LocalSocket(fd), client, error);
      if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN && errno != EWOULDBLOCK) {
        setSocketError(error, socketErrnoText("accept"));
        return AcceptResult::kFailed;
      }
    }
    if (deadline - monotonicMs() <= 0) {
      setSocketError(error, "no client");
      return AcceptResult::kTimedOut;
    }
  }
}

bool LocalServer::SetAcceptTimeout(int timeout_ms) {
  if (timeout_ms == accept_timeout_ms_) return true;
  timeval wait{};
  wait.tv_sec = timeout_ms / 1000;
  wait.tv_usec = static_cast<suseconds_t>(timeout_ms % 1000) * 1000;
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) != 0) return false;
  accept_timeout_ms_ = timeout_ms;
  return true;
}

LocalServer::AcceptResult LocalServer::CheckPeer(LocalSocket accepted, LocalSocket& client,
                                                 std::string* error) const {
  const int64_t uid = accepted.PeerUid();
  if (uid != effectiveUid()) {
    setSocketError(error, "peer of user " + std::to_string(uid) + " refused on " + path_);
    return AcceptResult::kRefusedPeer;
  }
  client = std::move(accepted);
  return AcceptResult::kAccepted;
}

void LocalServer::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    accept_timeout_ms_ = 0;
    ::unlink(path_.c_str());
  }
  if (lock_fd_ >= 0) {
    // The lock file stays: removing it could let two runs lock different
    // files of the same name.
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
  path_.clear();
}

}  // namespace platform
