#include "steadyclock.h"

#include <algorithm>
#include <thread>

#include "interrupt.h"

std::chrono::steady_clock::time_point TSteadyClock::Now() {
  return std::chrono::steady_clock::now();
}

void TSteadyClock::SleepUntil(std::chrono::steady_clock::time_point Deadline) {
  // A signal does not cut std::this_thread's sleeps short: short slices, so
  // that Ctrl+C ends a watch at once.
  using namespace std::chrono_literals;
  while (!TInterrupt::Requested()) {
    const auto Now = std::chrono::steady_clock::now();
    if (Now >= Deadline) return;
    std::this_thread::sleep_until(std::min(Deadline, Now + 20ms));
  }
}
