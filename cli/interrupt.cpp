#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> Flag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnSignal(int) {
  Flag.store(true, std::memory_order_relaxed);
}

using THandler = void (*)(int);
THandler PreviousInt = SIG_DFL;
THandler PreviousTerm = SIG_DFL;

}  // namespace

void TInterrupt::Install() {
  Flag.store(false, std::memory_order_relaxed);
  PreviousInt = std::signal(SIGINT, OnSignal);
  PreviousTerm = std::signal(SIGTERM, OnSignal);
  // A signal the process was started to ignore (a background job) stays ignored.
  if (PreviousInt == SIG_IGN) std::signal(SIGINT, SIG_IGN);
  if (PreviousTerm == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

void TInterrupt::Restore() {
  std::signal(SIGINT, PreviousInt == SIG_ERR ? SIG_DFL : PreviousInt);
  std::signal(SIGTERM, PreviousTerm == SIG_ERR ? SIG_DFL : PreviousTerm);
}

bool TInterrupt::Requested() {
  return Flag.load(std::memory_order_relaxed);
}

void TInterrupt::Request() {
  Flag.store(true, std::memory_order_relaxed);
}

void TInterrupt::Clear() {
  Flag.store(false, std::memory_order_relaxed);
}
