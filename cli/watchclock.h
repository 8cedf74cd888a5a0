// The clocks a watch samples by: a steady one in the program, a scripted one
// in tests, and the wall clock each sample is stamped with.
#pragma once

#include <chrono>
#include <cstdint>

class IWatchClock {
 public:
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual int64_t UtcMs() = 0;
  // Returns at Deadline, or earlier when the process is asked to stop.
  virtual void SleepUntil(std::chrono::steady_clock::time_point Deadline) = 0;

 protected:
  ~IWatchClock() = default;
};
