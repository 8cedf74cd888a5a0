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
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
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
pid_t OwnProcess;
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// timeout(1) signals the program and then its process group: under load the
// second copy comes after the first was handled. A copy of the signal that
// ended the watch, from the process that sent that one and within this long
// of it, is that signal again. A key typed at the terminal is the kernel's,
// from no process, and always counts.
constexpr int64_t SameSignalNs = 1'000'000'000;

// Who sent the signal another thread handed on (the handing on hides it).
std::atomic<pid_t> HandedOnFrom[std::size(Signals)];
// The signal that ended the watch.
std::atomic<int> TakenSignal{0};
std::atomic<pid_t> TakenFrom{0};
std::atomic<int64_t> TakenAt{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "set from a signal handler");

sigset_t SignalSet() {
  sigset_t Set;
  sigemptyset(&Set);
  for (int Signal : Signals) sigaddset(&Set, Signal);
  return Set;
}

size_t IndexOf(int Signal) {
  size_t I = 0;
  while (I + 1 < std::size(Signals) && Signals[I] != Signal) ++I;
  return I;
}

// The process that sent the signal; 0 for the kernel.
pid_t SenderOf(const siginfo_t& Info) {
  return Info.si_code == SI_USER || Info.si_code == SI_QUEUE || Info.si_code == SI_TKILL
             ? Info.si_pid
             : 0;
}

int64_t SteadyNs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return int64_t{Now.tv_sec} * 1'000'000'000 + Now.tv_nsec;
}

// True for the copy of the signal that ended the watch.
bool SameAsTaken(int Signal, pid_t From, int64_t Now) {
  return From != 0 && Signal == TakenSignal.load() && From == TakenFrom.load() &&
         Now - TakenAt.load() < SameSignalNs;
}

extern "C" void OnSignal(int Signal, siginfo_t* Info, void*) {
  const int Errno = errno;
  // The kernel may hand a process's signal to any of its threads (the crate
  // library has its own): the watch's thread is the one to cut short.
  if (!pthread_equal(pthread_self(), MainThread)) {
    HandedOnFrom[IndexOf(Signal)].store(SenderOf(*Info));
    pthread_kill(MainThread, Signal);
    errno = Errno;
    return;
  }
  const pid_t From = Info->si_code == SI_TKILL && Info->si_pid == OwnProcess
                         ? HandedOnFrom[IndexOf(Signal)].load()
                         : SenderOf(*Info);
  const int64_t Now = SteadyNs();
  if (SameAsTaken(Signal, From, Now)) {
    errno = Errno;
    return;
  }
  if (TakeSignal()) {
    TakenSignal.store(Signal);
    TakenFrom.store(From);
    TakenAt.store(Now);
    errno = Errno;
    return;
  }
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
  OwnProcess = getpid();
  for (int Signal : Signals) {
    struct sigaction Action = {}, Previous = {};
    sigaction(Signal, nullptr, &Previous);
    // A signal the process was started to ignore (nohup, a background job) stays ignored.
    if (!(Previous.sa_flags & SA_SIGINFO) && Previous.sa_handler == SIG_IGN) continue;
    Action.sa_sigaction = OnSignal;
    // One at a time: each is judged against the one before.
    Action.sa_mask = SignalSet();
    Action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked write returns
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
#ifndef _WIN32
  TakenSignal.store(0);
  TakenFrom.store(0);
#endif
}

}  // namespace Interrupt
