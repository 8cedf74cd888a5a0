#include "interrupt.h"

#include <atomic>

#ifdef _WIN32
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // CancelSynchronousIo
#endif
#include <windows.h>
#else
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#endif

namespace {

std::atomic<bool> Watching{false};
std::atomic<bool> Flag{false};   // this watch is to end
std::atomic<bool> Taken{false};  // a signal already ended a watch: the next ends the process
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The first signal of a watch ends it; true when this one did.
bool TakeSignal() {
  if (!Watching.load() || Taken.exchange(true)) return false;
  Flag.store(true);
  return true;
}

#ifdef _WIN32

HANDLE Wake = nullptr;      // set by the handler: the sleep ends
HANDLE Finished = nullptr;  // set at the program's end
HANDLE MainThread = nullptr;

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI OnControl(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT && Event != CTRL_CLOSE_EVENT) return FALSE;
  if (!TakeSignal()) return FALSE;  // the default handler ends the process
  SetEvent(Wake);
  // A write that blocks on a stalled reader returns at once.
  CancelSynchronousIo(MainThread);
  // The system ends the process as soon as a close event's handler returns:
  // time for the summary and the steps after the watch.
  if (Event == CTRL_CLOSE_EVENT) WaitForSingleObject(Finished, 4500);
  return TRUE;
}

#else

pthread_t MainThread;
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t SignalSet() {
  sigset_t Set;
  sigemptyset(&Set);
  for (int Signal : Signals) sigaddset(&Set, Signal);
  return Set;
}

extern "C" void OnSignal(int Signal) {
  // The kernel may hand a process's signal to any of its threads (the crate
  // library has its own): the watch's thread is the one to cut short.
  if (!pthread_equal(pthread_self(), MainThread)) {
    pthread_kill(MainThread, Signal);
    return;
  }
  if (TakeSignal()) return;
  // What the signal does by default, once this handler has returned.
  signal(Signal, SIG_DFL);
  raise(Signal);
}

#endif

}  // namespace

namespace Interrupt {

void Install() {
#ifdef _WIN32
  Wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnControl, TRUE);
#else
  MainThread = pthread_self();
  for (int Signal : Signals) {
    struct sigaction Action = {}, Previous = {};
    sigaction(Signal, nullptr, &Previous);
    // A signal the process was started to ignore (a background job) stays ignored.
    if (Previous.sa_handler == SIG_IGN) continue;
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = 0;  // no SA_RESTART: a blocked write returns
    sigaction(Signal, &Action, nullptr);
  }
#endif
}

void Finish() {
#ifdef _WIN32
  if (Finished) SetEvent(Finished);
#endif
}

void BeginWatch() {
  Flag.store(false);
#ifdef _WIN32
  if (Wake) ResetEvent(Wake);
#endif
  Watching.store(true);
}

void EndWatch() {
  Watching.store(false);
}

bool Requested() {
  return Flag.load();
}

bool SleepUntil(std::chrono::steady_clock::time_point Deadline) {
  using namespace std::chrono;
#ifdef _WIN32
  while (!Flag.load()) {
    const auto Left = ceil<milliseconds>(Deadline - steady_clock::now()).count();
    if (Left <= 0) return true;
    if (Wake)
      WaitForSingleObject(Wake, static_cast<DWORD>(Left));
    else
      Sleep(static_cast<DWORD>(Left));
  }
  return false;
#else
  // The signals are held off between the look at the flag and the sleep, and
  // let in only inside it, so that one coming between the two cannot be slept
  // through.
  const sigset_t Set = SignalSet();
  sigset_t Open;
  pthread_sigmask(SIG_BLOCK, &Set, &Open);
  bool Due = false;
  while (!Flag.load()) {
    const auto Left = Deadline - steady_clock::now();
    if (Left <= nanoseconds::zero()) {
      Due = true;
      break;
    }
    const auto Seconds = duration_cast<std::chrono::seconds>(Left);
    const timespec Timeout{static_cast<time_t>(Seconds.count()),
                           static_cast<long>(duration_cast<nanoseconds>(Left - Seconds).count())};
    ppoll(nullptr, 0, &Timeout, &Open);
  }
  pthread_sigmask(SIG_SETMASK, &Open, nullptr);
  return Due;
#endif
}

void Request() {
  Taken.store(true);
  Flag.store(true);
}

void Clear() {
  Taken.store(false);
  Flag.store(false);
}

}  // namespace Interrupt
