// Sync health in the operator log: while second marks run, each reading of
// the counters is judged by the health detector; each fault writes one line
// ("Сбой секундных меток: ..."), and stopping the marks one summary line
// ("Итог секундных меток: ..."). The window forwards to it; the clock is given.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "healthdetector.h"
#include "logsink.h"

class TMarkHealth {
 public:
  // NowMs: a steady clock in milliseconds.
  TMarkHealth(ILogSink& Log, std::function<int64_t()> NowMs);

  // Second marks were started from Source (MARK_OFF stops them); Seconds:
  // the count as it stood then, where a crate is open.
  void Started(int32_t Source, std::optional<uint16_t> Seconds);
  // The counters as the window's timer read them, ten times a second.
  void Reading(uint16_t Seconds);
  // The operator stopped the marks: the summary, if they were watched.
  void Stopped();
  // Another crate was chosen: its count is not this one's; no line.
  void Dropped();

  // The detector while marks are watched, for a read-out; else nothing.
  const THealthDetector* Detector() const { return Health ? &*Health : nullptr; }

  // The lines, as the log gets them.
  static std::string FaultLine(const THealthReport& Report);
  static std::string SummaryLine(const THealthDetector& Detector, int64_t ElapsedMs);

 private:
  ILogSink& Log;
  std::function<int64_t()> NowMs;
  std::optional<THealthDetector> Health;
  int64_t StartMs = 0;
  std::optional<int64_t> LastReadingMs;
};
