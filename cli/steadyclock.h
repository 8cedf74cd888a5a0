// The watch's clock in the program: std::chrono::steady_clock, which no
// change of the system time moves.
#pragma once

#include "watchclock.h"

class TSteadyClock final : public IWatchClock {
 public:
  std::chrono::steady_clock::time_point Now() override;
  void SleepUntil(std::chrono::steady_clock::time_point Deadline) override;
};
