// Watches the second-mark count sample by sample and reports what a crate in
// step never shows: marks that stop, more than one mark in one sample, and a
// count that goes back (other than the 16-bit wrap).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class EHealthFault { Stall, Jump, Backwards };

struct THealthReport {
  EHealthFault Fault;
  int64_t Ms;     // the sample's time since the watch began
  uint16_t From;  // the count before
  uint16_t To;    // the count now
  int64_t Span;   // ms since the count last advanced (stall) or since the previous sample
  std::string Text() const;  // one Russian line
};

class THealthDetector {
 public:
  // How long the count may stand still while marks run.
  static constexpr int64_t StallMs = 1500;

  // MarksStarted: the run started second marks itself, so they are expected
  // from the first sample; otherwise from the first change of the count.
  explicit THealthDetector(bool MarksStarted);

  // One sample; a report when it shows a fault. The first sample only sets
  // where the count stands.
  std::optional<THealthReport> Sample(int64_t Ms, uint16_t Seconds);

  int Samples() const { return SampleCount; }
  int64_t LastMs() const { return PreviousMs; }
  bool MarksSeen() const { return Running; }
  int Count(EHealthFault Fault) const { return Counts[static_cast<int>(Fault)]; }
  int Faults() const { return Counts[0] + Counts[1] + Counts[2]; }
  // The summary line at the end of a watch (Russian).
  std::string Summary() const;

 private:
  bool Running;
  bool StallReported = false;
  int SampleCount = 0;
  int64_t PreviousMs = 0;
  int64_t LastAdvanceMs = 0;
  uint16_t Previous = 0;
  int Counts[3] = {0, 0, 0};
};
