// The clock a watch samples by: a steady one in the program, a scripted one
// in tests.
#pragma once

#include <chrono>

class IWatchClock {
 public:
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Returns at Deadline, or earlier when the process is asked to stop.
  virtual void SleepUntil(std::chrono::steady_clock::time_point Deadline) = 0;

 protected:
  ~IWatchClock() = default;
};
