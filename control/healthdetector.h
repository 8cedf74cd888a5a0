// Sync health of the second marks: the count, read sample by sample, held
// against a steady clock its caller gives with each sample. The phase of the
// marks within the second is learnt from the first advance of the count, so a
// healthy source reads drift 0 whatever its phase. Reports missed, extra and
// stalled marks, a count that goes back (other than the 16-bit wrap), a source
// at a wrong rate, started marks that never come, and pauses of the program.
// No Qt, no clock of its own: the command line and the window feed it alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Missing to NoMarks are the crate's faults; Resumed and Pause are events.
enum class EHealthEvent : int {
  Missing,    // the count went on with marks missed (Marks: how many)
  Double,     // more marks than the time allows (Marks: how many extra)
  Stall,      // the count stands with two marks overdue (Marks: overdue so far)
  Backwards,  // the count went back (Marks: by how many)
  Rate,       // the source has gained or lost a whole mark on the clock
  NoMarks,    // no mark within NoMarksMs of the run starting the marks
  Resumed,    // a stalled count moves again (Marks: missed in the stall)
  Pause,      // the program itself did not run (Span: how long)
  Count
};
constexpr size_t HealthEventKinds = static_cast<size_t>(EHealthEvent::Count);

// Stable lower-case names, as data and metrics give them: "missing",
// "double", "stall", "backwards", "rate", "no_marks", "resumed", "pause".
const char* HealthEventName(EHealthEvent Event);
bool IsHealthFault(EHealthEvent Event);

struct THealthReport {
  EHealthEvent Event;
  int64_t Ms;        // the sample's time
  uint16_t From;     // the count before (Missing, Double, Backwards, Resumed)
  uint16_t To;       // the count now
  int64_t Span;      // ms: since the previous regular mark (Missing, Double, Resumed),
                     // the count standing (Stall), since the first mark (Rate),
                     // since the marks were started (NoMarks), the pause (Pause)
  int64_t Marks;     // as the event says; Rate: +1 ahead of the clock, -1 behind
  bool Known;        // Expected and Drift hold: the phase is learnt
  int64_t Expected;  // the count the clock expects (unwrapped)
  int64_t Drift;     // the count less Expected
  bool IsFault() const { return IsHealthFault(Event); }
  const char* Name() const { return HealthEventName(Event); }
};

class THealthDetector {
 public:
  // A mark may come this much off the place the phase learnt gives it.
  static constexpr int64_t GraceMs = 300;
  // A sample that woke up later than this is not judged: the library's own
  // thread may not have caught up yet. The next one is judged over both.
  static constexpr int64_t LateMs = 100;
  // A sample later than this: the program itself stood.
  static constexpr int64_t PauseMs = 1500;
  // Marks the run started must show within this time.
  static constexpr int64_t NoMarksMs = 2500;

  // MarksStartedMs: when the run started second marks, on the samples' clock;
  // nothing if it did not (then only a count seen moving is judged).
  explicit THealthDetector(std::optional<int64_t> MarksStartedMs = std::nullopt);

  // One sample at Ms (steady, ms), taken LateBy ms after it was due; what it
  // shows, in order. The first sample only sets where the count stands.
  std::vector<THealthReport> Sample(int64_t Ms, uint16_t Seconds, int64_t LateBy = 0);

  int Samples() const { return SampleCount; }
  int64_t FirstMs() const { return FirstSampleMs; }
  int64_t LastMs() const { return LastSampleMs; }
  uint16_t Seconds() const { return Raw; }
  // Marks counted since the first sample (the 16-bit wrap undone).
  int64_t Counted() const { return Marks - FirstCount; }
  // Whether the phase is learnt; Expected, Drift and Behind mean nothing before.
  bool Running() const { return Learnt; }
  // The count the clock expects (unwrapped), and the count less it: 0 while
  // each mark comes in its second (within GraceMs of the phase learnt).
  int64_t Expected() const { return Marks - Drift(); }
  int64_t Drift() const;
  int64_t WorstDrift() const { return Worst; }
  // Marks overdue while the count stands; 0 once it moves.
  int64_t Behind() const;
  // Marks missed in all: those the count went on without, and those overdue.
  int64_t Missed() const { return MissedMarks + Behind(); }
  int Count(EHealthEvent Event) const { return Counts[static_cast<size_t>(Event)]; }
  int Faults() const;
  int64_t PausedMs() const { return Paused; }

 private:
  THealthReport Report(EHealthEvent Event, uint16_t From, int64_t Span, int64_t Marks);

  std::optional<int64_t> StartedMs;
  int SampleCount = 0;
  int64_t FirstSampleMs = 0, LastSampleMs = 0;
  int64_t Marks = 0;  // the count, unwrapped
  int64_t FirstCount = 0;
  uint16_t Raw = 0;                       // as last read
  int64_t JudgedMs = 0, JudgedCount = 0;  // the last sample judged
  // Learnt at the first advance: its mark came after PhaseFromMs, by PhaseToMs.
  bool Learnt = false;
  int64_t PhaseFromMs = 0, PhaseToMs = 0, Base = 0;
  // The last regular advance likewise: the place the next mark is due from.
  int64_t RegularFromMs = 0, RegularToMs = 0;
  int64_t Slot = 0;  // its second, counted from the first mark's
  // Marks known missed less marks known extra or gone back: the count plus
  // this is what the source gave, for the rate.
  int64_t Known = 0;
  int64_t MissedMarks = 0;
  bool Stalled = false;
  bool NoMarksReported = false;
  bool RateReported = false;
  int64_t Worst = 0;
  int64_t Paused = 0;
  std::array<int, HealthEventKinds> Counts{};
};
