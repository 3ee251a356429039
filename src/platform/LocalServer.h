#pragma once
// The listening end of a Unix-domain stream socket, for the simulator's
// request server: bound once, then one accepted connection per request.
//
// A socket file left by a run that ended is stale and is replaced; the
// socket of a run still alive is left alone. A run holds an advisory lock on
// NAME.lock beside its socket for its whole life, and a socket file that
// still accepts connections counts as alive even without the lock (another
// program listening there).
#include <string>

#include "platform/LocalSocket.h"

namespace platform {

class LocalServer {
 public:
  enum class AcceptResult {
    kAccepted,
    kTimedOut,
    kRefusedPeer,  // a client of another user, closed at once
    kFailed,
  };

  LocalServer() = default;
  ~LocalServer() { Close(); }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Listens on the socket file at path, whose folder must already be
  // prepared. False, with the reason in *error, when another live server
  // holds the name or the socket cannot be made.
  bool Listen(const std::string& path, std::string* error);
  bool IsListening() const { return fd_ >= 0; }
  // Waits up to timeout_ms for one client; the client must run as this
  // user.
  AcceptResult Accept(int timeout_ms, LocalSocket& client, std::string* error);
  // Stops listening, removes the socket file and releases the lock.
  void Close();

 private:
  // Sets the listener's receive time-out, which bounds a blocking accept,
  // unless it is already timeout_ms; false when it cannot be set.
  bool SetAcceptTimeout(int timeout_ms);
  // Hands an accepted connection on when its peer runs as this user;
  // otherwise it is closed and refused.
  AcceptResult CheckPeer(LocalSocket accepted, LocalSocket& client, std::string* error) const;

  int fd_ = -1;
  int accept_timeout_ms_ = 0;  // 0: not set, the kernel would wait forever
  int lock_fd_ = -1;
  std::string path_;
};

}  // namespace platform
