#pragma once
// One connection of a Unix-domain stream socket between the simulator and
// the external agent, closed with the object. A connection carries one
// request and one reply; each message is a 4-byte unsigned length in network
// byte order followed by that many bytes.
//
// Every wait is bounded: reads and writes give up after their time-out, so
// a stalled peer never holds a thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A message longer than this is refused before anything is allocated.
inline constexpr uint32_t kMaxMessageBytes = 64u * 1024 * 1024;
// A message's text grows by at most this much per read: the room held
// follows the bytes received, not the length the peer announced.
inline constexpr size_t kReadStepBytes = 1024 * 1024;

// The effective user id of the process, read once: every peer is compared
// with it.
int64_t effectiveUid();
// The folder of the sockets of this user: /tmp/zelmoria-<effective uid>.
std::string socketFolder();
// Creates the folder with mode 0700 when it is missing. False, with the
// reason in *error, when it is not a plain folder (a symbolic link is
// refused), belongs to another user or is writable by its group or others.
bool prepareSocketFolder(const std::string& folder, std::string* error);
// The socket file of a name inside the folder.
std::string socketPath(const std::string& folder, const std::string& name);

class LocalSocket {
 public:
  enum class ConnectResult {
    kConnected,
    kNoListener,   // no socket file, or nobody listening on it
    kBusy,         // the listener's backlog is full
    kRefusedPeer,  // the listener runs as another user
    kFailed,
  };
  enum class ReadResult {
    kMessage,
    kClosed,     // the peer closed before the first byte
    kTruncated,  // the peer closed inside the message
    kTooLong,    // the length is above the limit
    kTimedOut,
    kFailed,
  };

  LocalSocket() = default;
  explicit LocalSocket(int fd) : fd_(fd) {}
  ~LocalSocket() { Close(); }
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;
  LocalSocket(LocalSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LocalSocket& operator=(LocalSocket&& other) noexcept;

  // Connects to the socket file at path; the peer must run as this user.
  ConnectResult Connect(const std::string& path, std::string* error);
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, for a test that writes bytes outside the framing.
  int Descriptor() const { return fd_; }
  void Close();

  // Writes one message whole; false on a time-out, a closed peer or a text
  // above the limit.
  bool WriteMessage(std::string_view text, int timeout_ms, std::string* error);
  // Reads one message into text (replacing it; its room is kept, and grows
  // with the bytes received).
  ReadResult ReadMessage(std::string& text, int timeout_ms, std::string* error);
  // Reads one message of at most max_bytes; a longer length is kTooLong.
  ReadResult ReadMessage(std::string& text, uint32_t max_bytes, int timeout_ms,
                         std::string* error);
  // Reads the peer's answer to a message just written: it waits for the
  // first bytes before reading, since a read at once would almost always
  // find nothing and cost one more system call per exchange.
  ReadResult ReadReply(std::string& text, int timeout_ms, std::string* error);

  // The user id of the peer (SO_PEERCRED); -1 when it cannot be read.
  int64_t PeerUid() const;

 private:
  // Reads at least at_least and at most size bytes (kMessage), or stops at
  // the end of the stream (kClosed), the deadline or an error; done counts
  // the bytes read.
  ReadResult ReadSome(char* data, size_t size, size_t at_least, int64_t deadline_ms,
                      size_t& done, std::string* error);
  // ReadMessage, waiting for the first bytes before the first read when
  // `wait_first`.
  ReadResult ReadFramed(std::string& text, uint32_t max_bytes, int timeout_ms, bool wait_first,
                        std::string* error);

  int fd_ = -1;
};

// A monotonic time in milliseconds, for the deadlines of the waits.
int64_t monotonicMs();

}  // namespace platform
