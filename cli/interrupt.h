// Ctrl+C, SIGTERM and SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break and
// close): the first while a watch runs ends the watch at once, even from a
// blocked write, so that its summary and the steps after it still run; a copy
// of it from the process that sent it, within a second, is the same signal
// (timeout(1) sends two); any other ends the process as it would have without
// the program's handler. One the process was started to ignore stays ignored.
#pragma once

#include <chrono>

namespace Interrupt {

// Takes the signals for the rest of the process, from the thread that runs
// the watches. Without it the watch is only ended through Request.
void Install();
// The program is about to end (Windows: a closed console waits for this).
void Finish();

// A watch runs between these.
void BeginWatch();
void EndWatch();
// A signal came during this watch.
bool Requested();

// Sleeps until Deadline; returns early, and false, when a signal ends the watch.
bool SleepUntil(std::chrono::steady_clock::time_point Deadline);

// As if the signal had come (tests), or cleared with the count of signals.
void Request();
void Clear();

}  // namespace Interrupt
