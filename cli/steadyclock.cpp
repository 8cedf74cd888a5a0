/*
 * Forwards the time queries to std::chrono and the wait to Interrupt, so a sleep can end before
 * its deadline.
 */
#include "steadyclock.h"

#include "interrupt.h"

std::chrono::steady_clock::time_point TSteadyClock::Now() {
  return std::chrono::steady_clock::now();
}

int64_t TSteadyClock::UtcMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void TSteadyClock::SleepUntil(std::chrono::steady_clock::time_point Deadline) {
  Interrupt::SleepUntil(Deadline);
}
