// The watch's clock in the program: std::chrono::steady_clock, which no
// change of the system time moves, and the system's wall clock.
#pragma once

#include "watchclock.h"

class TSteadyClock final : public IWatchClock {
 public:
  std::chrono::steady_clock::time_point Now() override;
  int64_t UtcMs() override;
  void SleepUntil(std::chrono::steady_clock::time_point Deadline) override;
};
