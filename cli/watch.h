// One `watch` step: the mark counters sampled at whole multiples of the
// interval on the watch's clock, each sample judged by the health detector
// and written as data with its reports, the reports also on stderr, and the
// summary at the end, in the data and on stderr, whatever ended the watch.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "control/cratecontroller.h"
#include "control/healthdetector.h"
#include "dataoutput.h"
#include "watchclock.h"

class TWatch {
 public:
  enum class EEnd { Complete, Signal, Fault, Error };
  // "complete", "signal", "fault", "error": as the summary record names it.
  static const char* EndName(EEnd End);

  // Say: a message of the program's own on stderr.
  TWatch(const TCrateController& Controller, TDataOutput& Output, IWatchClock& Clock,
         std::function<void(const std::string&)> Say);

  // LengthMs 0: until a signal. MarksStarted: when an earlier step started
  // second marks (nothing if none did, or they were stopped since).
  // FailOnFault: the first fault ends the watch.
  EEnd Run(int64_t LengthMs, int64_t IntervalMs, bool FailOnFault,
           std::optional<std::chrono::steady_clock::time_point> MarksStarted);

  // A read-out of the health as it stands, for whoever publishes it: the
  // detector and the sample after each sample is judged, and once more when
  // the watch has ended.
  using TObserver = std::function<void(const THealthDetector&, const TSampleRecord&)>;
  void OnSample(TObserver Observer) { Observe = std::move(Observer); }
  void OnEnd(TObserver Observer) { ObserveEnd = std::move(Observer); }

 private:
  const TCrateController& Controller;
  TDataOutput& Output;
  IWatchClock& Clock;
  std::function<void(const std::string&)> Say;
  TObserver Observe, ObserveEnd;
};
