// Watches the second-mark count sample by sample and holds it against the
// program's monotonic clock: marks that stop or go missing, more than one mark
// in one sample, a count that goes back (other than the 16-bit wrap), a count
// that drifts from the seconds elapsed, and pauses of the program itself.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Stall to Drift are the crate's faults; the rest are events around them.
enum class EHealthEvent { Stall, Jump, Backwards, Drift, DriftEnd, CaughtUp, Pause };
// Every kind, for those that list them all (the metrics' fault kinds).
inline constexpr EHealthEvent AllHealthEvents[] = {
    EHealthEvent::Stall,    EHealthEvent::Jump,     EHealthEvent::Backwards, EHealthEvent::Drift,
    EHealthEvent::DriftEnd, EHealthEvent::CaughtUp, EHealthEvent::Pause};

struct THealthReport {
  EHealthEvent Event;
  int64_t Ms;        // the sample's time since the watch began
  uint16_t From;     // the count before (Jump, Backwards)
  uint16_t To;       // the count now
  int64_t Span;      // ms: since the count last advanced (Stall), over the step (Jump),
                     // the program's own pause (Pause)
  int64_t Expected;  // the count the clock expects (unwrapped)
  int64_t Drift;     // the count less Expected
  int64_t Behind;    // marks missing since the count stopped (Stall, CaughtUp)
  bool IsFault() const;
  const char* Name() const;  // as the data name it: "stall", "drift", ...
  std::string Text() const;  // one Russian line
};

class THealthDetector {
 public:
  // How long the count may stand still while marks run.
  static constexpr int64_t StallMs = 1500;
  // A sample that woke up later than this is not judged: the library's own
  // thread may not have caught up yet. The next one is judged over both.
  static constexpr int64_t LateMs = 100;
  // A drift ends once the count has held within one mark of the clock this long.
  static constexpr int64_t DriftSettleMs = 3000;
  // A mark may come this much after its second before it counts as missing.
  static constexpr int64_t GraceMs = 500;

  // MarksStarted: the run started second marks itself, so they are expected
  // from the first sample; otherwise from the first change of the count.
  explicit THealthDetector(bool MarksStarted);

  // One sample, taken LateBy ms after it was due; what it shows, in order.
  // The first sample only sets where the count stands. A sample later than
  // StallMs is the program's own pause.
  std::vector<THealthReport> Sample(int64_t Ms, uint16_t Seconds, int64_t LateBy = 0);

  int Samples() const { return SampleCount; }
  // Whether marks are known to run; Expected, Drift and Behind mean nothing before.
  bool Running() const { return IsRunning; }
  int64_t Expected() const { return Base + (LastMs - BaseMs) / 1000; }
  int64_t Drift() const { return Marks - Expected(); }
  int64_t Behind() const;
  int Count(EHealthEvent Event) const { return Counts[static_cast<int>(Event)]; }
  int Faults() const;
  // The summary line at the end of a watch (Russian).
  std::string Summary() const;

 private:
  THealthReport Report(EHealthEvent Event, uint16_t From, uint16_t To, int64_t Span);

  bool IsRunning;
  bool StallReported = false;
  bool Drifting = false;
  int SampleCount = 0;
  int64_t LastMs = 0;
  int64_t Marks = 0;     // the count, unwrapped
  uint16_t Raw = 0;      // as last read
  int64_t JudgedMs = 0;  // the last sample judged, and its count
  int64_t JudgedCount = 0;
  int64_t LastAdvanceMs = 0;
  int64_t BaseMs = 0;  // where the clock's expectation starts
  int64_t Base = 0;
  bool Tracking = false;  // marks went missing: Missing and the ones due since
  int64_t Missing = 0;
  int64_t WithinSinceMs = -1;  // since when a drift is back within one
  int64_t WorstDrift = 0;
  int64_t PausedMs = 0;
  int Counts[std::size(AllHealthEvents)] = {};
};
