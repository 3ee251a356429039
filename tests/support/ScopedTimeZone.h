#pragma once
// Switches the process's local time zone for the life of the object, so that
// a test can show that a conversion does not depend on it. The zone is a
// POSIX rule (no zone database needed); the old TZ comes back afterwards.
#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
 public:
  // Half an hour off a whole-hour zone, with daylight saving.
  static constexpr const char* kFarFromUtc = "XST-9:30XDT,M3.2.0,M11.1.0";

  explicit ScopedTimeZone(const char* zone = kFarFromUtc) {
    const char* old = std::getenv("TZ");
    had_zone_ = old != nullptr;
    if (had_zone_) old_zone_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_zone_) {
      setenv("TZ", old_zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_zone_ = false;
  std::string old_zone_;
};
