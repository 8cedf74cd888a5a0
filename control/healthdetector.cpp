#include "healthdetector.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int64_t MarkMs = 1000;

int64_t FloorDiv(int64_t A, int64_t B) {
  return A / B - (A % B != 0 && (A < 0) != (B < 0));
}

int64_t CeilDiv(int64_t A, int64_t B) {
  return -FloorDiv(-A, B);
}

constexpr const char* Names[] = {"missing", "double",   "stall",   "backwards",
                                 "rate",    "no_marks", "resumed", "pause"};
// A kind added to the enum without its name does not compile.
static_assert(std::size(Names) == HealthEventKinds);

}  // namespace

const char* HealthEventName(EHealthEvent Event) {
  const auto Index = static_cast<size_t>(Event);
  return Index < std::size(Names) ? Names[Index] : "";
}

bool IsHealthFault(EHealthEvent Event) {
  return Event < EHealthEvent::Resumed;
}

THealthDetector::THealthDetector(std::optional<int64_t> MarksStartedMs)
    : StartedMs(MarksStartedMs) {}

int64_t THealthDetector::Drift() const {
  if (!Learnt) return 0;
  // The count against the second the last regular mark came in (each comes
  // near the middle of its second, so the rounding is sure), less the marks
  // overdue since.
  return Marks - Base - Slot - Behind();
}

int64_t THealthDetector::Behind() const {
  if (!Learnt) return 0;
  return std::max<int64_t>(0, FloorDiv(LastSampleMs - RegularToMs - GraceMs, MarkMs));
}

int THealthDetector::Faults() const {
  int Total = 0;
  for (size_t I = 0; I < HealthEventKinds; ++I)
    if (IsHealthFault(static_cast<EHealthEvent>(I))) Total += Counts[I];
  return Total;
}

THealthReport THealthDetector::Report(EHealthEvent Event, uint16_t From, int64_t Span,
                                      int64_t Count) {
  ++Counts[static_cast<size_t>(Event)];
  return THealthReport{Event, LastSampleMs, From, Raw, Span, Count, Learnt, Expected(), Drift()};
}

std::vector<THealthReport> THealthDetector::Sample(int64_t Ms, uint16_t Seconds, int64_t LateBy) {
  std::vector<THealthReport> Reports;
  LastSampleMs = Ms;
  if (SampleCount++ == 0) {
    FirstSampleMs = JudgedMs = Ms;
    Raw = Seconds;
    Marks = FirstCount = JudgedCount = Seconds;
    return Reports;
  }
  // Modulo 65536, so that 65535 to 0 is one step on and 0 to 65535 one back.
  Marks += static_cast<int16_t>(static_cast<uint16_t>(Seconds - Raw));
  Raw = Seconds;

  // While the process did not run, neither did the library's thread that
  // keeps the count: what this sample shows says nothing about the crate.
  if (LateBy > PauseMs) {
    Paused += LateBy;
    Reports.push_back(Report(EHealthEvent::Pause, Seconds, LateBy, 0));
  }
  if (LateBy > LateMs) return Reports;

  const int64_t Step = Marks - JudgedCount;
  const int64_t PrevMs = JudgedMs;
  const auto From = static_cast<uint16_t>(JudgedCount);
  JudgedMs = Ms;
  JudgedCount = Marks;

  if (Step < 0) {
    Known -= Step;
    Reports.push_back(Report(EHealthEvent::Backwards, From, Ms - PrevMs, -Step));
  } else if (!Learnt) {
    if (Step > 0) {
      // The mark came after the sample before and by this one: the phase.
      Learnt = true;
      // Marks a second apart: the last of them came within the last second.
      PhaseFromMs = RegularFromMs = std::max(PrevMs, Ms - MarkMs);
      PhaseToMs = RegularToMs = Ms;
      Base = Marks;
      Known = 0;  // what went before is not the source's marks
    } else if (StartedMs && !NoMarksReported && Ms - *StartedMs > NoMarksMs) {
      NoMarksReported = true;
      Reports.push_back(Report(EHealthEvent::NoMarks, From, Ms - *StartedMs, 0));
    }
  } else if (Step > 0) {
    // The marks due since the last regular one: at least Least (each late by
    // up to GraceMs), at most Most (each early by as much).
    const int64_t Least = std::max<int64_t>(0, CeilDiv(PrevMs - RegularToMs - GraceMs, MarkMs));
    const int64_t Most = FloorDiv(Ms - RegularFromMs + GraceMs, MarkMs);
    // No whole number of seconds fits the gap: the mark is off its place
    // (a source at a wrong rate, for the rate to tell), not one missed.
    const bool OffPlace = Least > Most && Most > 0;
    const int64_t Missed = OffPlace && !Stalled ? 0 : std::max<int64_t>(0, Least - Step);
    const int64_t Extra = std::max<int64_t>(0, Step - Most);
    const int64_t Span = Ms - RegularToMs;
    Known += Missed - Extra;
    MissedMarks += Missed;
    // An extra mark alone leaves the place the next one is due from.
    const bool Regular = Step > Extra;
    if (Regular) {
      RegularFromMs = std::max(PrevMs, Ms - MarkMs);
      RegularToMs = Ms;
      Slot = FloorDiv(RegularFromMs + RegularToMs - PhaseFromMs - PhaseToMs + MarkMs, 2 * MarkMs);
    }
    if (Stalled)
      Reports.push_back(Report(EHealthEvent::Resumed, From, Span, Missed));
    else if (Missed > 0)
      Reports.push_back(Report(EHealthEvent::Missing, From, Span, Missed));
    Stalled = false;
    if (Extra > 0) Reports.push_back(Report(EHealthEvent::Double, From, Span, Extra));
    if (Regular && !RateReported) {
      // The lag of this mark behind the place the first one gives it, from
      // the middles of both windows; never flagged on less than half a mark
      // surely lost or gained.
      const int64_t Given = Marks + Known - Base;
      const int64_t Lag = (RegularFromMs + Ms - PhaseFromMs - PhaseToMs) / 2 - Given * MarkMs;
      const int64_t LeastLag = RegularFromMs - PhaseToMs - Given * MarkMs;
      const int64_t MostLag = Ms - PhaseFromMs - Given * MarkMs;
      const bool Slow = Lag >= MarkMs && LeastLag >= MarkMs / 2;
      const bool Fast = Lag <= -MarkMs && MostLag <= -MarkMs / 2;
      if (Slow || Fast) {
        RateReported = true;
        Reports.push_back(Report(EHealthEvent::Rate, From, Ms - PhaseToMs, Slow ? -1 : 1));
      }
    }
  } else if (!Stalled && Behind() >= 2) {
    // One mark overdue may still be a missed one; two, and the count stands.
    Stalled = true;
    Reports.push_back(Report(EHealthEvent::Stall, From, Ms - RegularToMs, Behind()));
  }

  if (Learnt && std::llabs(Drift()) > std::llabs(Worst)) Worst = Drift();
  return Reports;
}
