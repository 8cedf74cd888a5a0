/*
 * Turns a series of count samples into event reports and a closing summary. Each sample first
 * extends the unwrapped count; unless it came late, it is then checked for missing marks, for a
 * stall or a wrong step, and last for drift from the clock. Each check builds on the state earlier
 * samples left, so samples must come in time order. A report copies the clock figures at the
 * moment it is made, so its text can be built later.
 */
#include "healthdetector.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string Signed(int64_t Value) {
  std::string Text = std::to_string(Value);
  if (Value > 0) Text.insert(Text.begin(), '+');
  return Text;
}

// The expected count is unwrapped, while the count beside it in the text has 16 bits: 65537 is
// shown as 1.
std::string Count16(int64_t Count) {
  return std::to_string(static_cast<uint16_t>(Count));
}

}  // namespace

bool THealthReport::IsFault() const {
  return Event == EHealthEvent::Stall || Event == EHealthEvent::Jump ||
         Event == EHealthEvent::Backwards || Event == EHealthEvent::Drift;
}

const char* THealthReport::Name() const {
  switch (Event) {
    case EHealthEvent::Stall:
      return "stall";
    case EHealthEvent::Jump:
      return "jump";
    case EHealthEvent::Backwards:
      return "backwards";
    case EHealthEvent::Drift:
      return "drift";
    case EHealthEvent::DriftEnd:
      return "drift-end";
    case EHealthEvent::CaughtUp:
      return "caught-up";
    case EHealthEvent::Pause:
      return "pause";
  }
  return "";
}

std::string THealthReport::Text() const {
  const std::string At = std::to_string(Ms) + " мс: ";
  const std::string Clock =
      "по часам ожидалось " + Count16(Expected) + ", расхождение " + Signed(Drift);
  switch (Event) {
    case EHealthEvent::Stall:
      return At + "счёт меток секунд стоит на " + std::to_string(To) + " уже " +
             std::to_string(Span) + " мс; пропущено меток: " + std::to_string(Behind) + "; " +
             Clock;
    case EHealthEvent::Jump:
      // The cast undoes a wrap: from 65534 to 3 the difference is -65531, which becomes 5 marks.
      return At + "счёт меток секунд вырос на " + std::to_string(static_cast<uint16_t>(To - From)) +
             " за " + std::to_string(Span) + " мс (" + std::to_string(From) + " → " +
             std::to_string(To) + ")";
    case EHealthEvent::Backwards:
      return At + "счёт меток секунд пошёл назад (" + std::to_string(From) + " → " +
             std::to_string(To) + ")";
    case EHealthEvent::Drift:
      return At + "счёт меток секунд " + std::to_string(To) +
             " разошёлся с часами больше чем на одну метку: ожидалось " + Count16(Expected) +
             ", расхождение " + Signed(Drift);
    case EHealthEvent::DriftEnd:
      return At + "счёт меток секунд " + std::to_string(To) +
             " снова сходится с часами: ожидалось " + Count16(Expected) + ", расхождение " +
             Signed(Drift);
    case EHealthEvent::CaughtUp:
      return At + "счёт меток секунд " + std::to_string(To) + " нагнал пропущенные метки; " + Clock;
    case EHealthEvent::Pause:
      return At + "программа сама стояла " + std::to_string(Span) +
             " мс (приостановлена или машина не давала ей работать); счёт крейта за это время "
             "не оценивается";
  }
  return At;
}

// With false, a count that never moves is never reported as a stall.
THealthDetector::THealthDetector(bool MarksStarted) : IsRunning(MarksStarted) {}

// With nothing missing before, 2600 ms after the last advance gives (2600 - 500) / 1000 = 2 marks.
int64_t THealthDetector::Behind() const {
  if (!Tracking) return 0;
  // Marks not yet come while the count stands: each once its second and the
  // grace after it have passed.
  return Missing + std::max<int64_t>(0, (LastMs - LastAdvanceMs - GraceMs) / 1000);
}

int THealthDetector::Faults() const {
  return Count(EHealthEvent::Stall) + Count(EHealthEvent::Jump) + Count(EHealthEvent::Backwards) +
         Count(EHealthEvent::Drift);
}

THealthReport THealthDetector::Report(EHealthEvent Event, uint16_t From, uint16_t To,
                                      int64_t Span) {
  // The event's value is the index, so a new event needs a larger Counts. Expected, Drift and
  // Behind are worked out here, so callers must update the state before they call.
  ++Counts[static_cast<int>(Event)];
  return THealthReport{Event, LastMs, From, To, Span, Expected(), Drift(), Behind()};
}

std::vector<THealthReport> THealthDetector::Sample(int64_t Ms, uint16_t Seconds, int64_t LateBy) {
  std::vector<THealthReport> Reports;
  LastMs = Ms;
  if (SampleCount++ == 0) {
    Raw = Seconds;
    Marks = JudgedCount = Base = Seconds;
    JudgedMs = LastAdvanceMs = BaseMs = Ms;
    return Reports;
  }
  // Modulo 65536, so that 65535 to 0 is one step on and 0 to 65535 one back.
  Marks += static_cast<int16_t>(static_cast<uint16_t>(Seconds - Raw));
  // Raw and Marks move on even for a sample that is not judged below, so that each difference
  // spans a single sample and no wrap is lost.
  Raw = Seconds;

  // While the process did not run, neither did the library's thread that
  // keeps the count: what this sample shows says nothing about the crate.
  if (LateBy > StallMs) {
    PausedMs += LateBy;
    Reports.push_back(Report(EHealthEvent::Pause, Seconds, Seconds, LateBy));
  }
  // JudgedMs and JudgedCount stay as they were, so the next sample in time gets the whole step and
  // the whole window. StallMs is above LateMs, so a pause ends here too.
  if (LateBy > LateMs) return Reports;

  const int64_t Step = Marks - JudgedCount;
  const int64_t Window = Ms - JudgedMs;
  const auto From = static_cast<uint16_t>(JudgedCount);
  JudgedMs = Ms;
  JudgedCount = Marks;

  bool Stalled = false;
  if (Step == 0) {
    // Measured from the last advance, not over the window, as one window may be far shorter than a
    // stall. StallReported keeps it to one report until the count moves again.
    Stalled = IsRunning && !StallReported && Ms - LastAdvanceMs > StallMs;
  } else {
    // The first change shows that marks run. The clock's expectation starts at this sample, so
    // Drift is 0 here and the idle time before it does not count.
    if (!IsRunning) {
      IsRunning = true;
      BaseMs = LastAdvanceMs = Ms;
      Base = Marks;
    }
    StallReported = false;
  }
  if (!IsRunning) {
    LastAdvanceMs = Ms;
    return Reports;
  }

  // Marks missing, once the count stopped, until it makes them up: at each
  // advance, the whole seconds since the one before (rounded, so that the
  // phase of the marks against the clock does not matter) less the marks it
  // brought.
  if (Step != 0) {
    if (Tracking && Step > 0) {
      // After 3000 ms without an advance, a step of 1 gives Due = 3500 / 1000 = 3 and Missing = 2.
      // If 3 marks come 1000 ms later, 2 + 1 - 3 = 0 and the count has caught up. Surplus marks
      // are not saved up against later gaps.
      const int64_t Due = (Ms - LastAdvanceMs + GraceMs) / 1000;
      Missing = std::max<int64_t>(0, Missing + Due - Step);
      if (Missing == 0) {
        Tracking = false;
        Reports.push_back(Report(EHealthEvent::CaughtUp, From, Seconds, 0));
      }
    }
    // Moved only now, because Due above needs the time of the advance before.
    LastAdvanceMs = Ms;
  }
  // At most one of these three is reported for a sample. A step of 2 is a jump in a 500 ms window
  // (2 > 1 + 0) but not in a 1000 ms one. Marks made up in a burst can give both a caught-up and a
  // jump.
  if (Stalled) {
    StallReported = true;
    // Set before the report, since Behind returns 0 without it.
    Tracking = true;
    Reports.push_back(Report(EHealthEvent::Stall, From, Seconds, Ms - LastAdvanceMs));
  } else if (Step < 0) {
    Reports.push_back(Report(EHealthEvent::Backwards, From, Seconds, Window));
  } else if (Step > 1 + Window / 1000) {
    // A window that spans a late sample may hold one more mark for every
    // whole second of it.
    Reports.push_back(Report(EHealthEvent::Jump, From, Seconds, Window));
  }

  const int64_t Off = Drift();
  // Compared by size but kept with its sign; of equal ones the earlier stays.
  if (std::llabs(Off) > std::llabs(WorstDrift)) WorstDrift = Off;
  // One mark either way is no drift, since the marks and the clock's seconds may change at
  // different moments. Only entering and leaving the state is reported.
  if (!Drifting) {
    if (std::llabs(Off) > 1) {
      Drifting = true;
      WithinSinceMs = -1;
      Reports.push_back(Report(EHealthEvent::Drift, From, Seconds, 0));
    }
  } else if (std::llabs(Off) > 1) {
    // Any sample outside one mark starts the settling time over.
    WithinSinceMs = -1;
  } else {
    // A count on its way off passes back within one now and then.
    if (WithinSinceMs < 0) WithinSinceMs = Ms;
    // Back within one mark at 5000 ms, the drift ends at the first judged sample from 8000 ms on,
    // if none between was outside.
    if (Ms - WithinSinceMs >= DriftSettleMs) {
      Drifting = false;
      Reports.push_back(Report(EHealthEvent::DriftEnd, From, Seconds, 0));
    }
  }
  return Reports;
}

std::string THealthDetector::Summary() const {
  std::string Text = "итог: отсчётов " + std::to_string(SampleCount) + " за " +
                     std::to_string(LastMs) + " мс; сбоев счёта секунд " +
                     std::to_string(Faults()) + ": остановок " +
                     std::to_string(Count(EHealthEvent::Stall)) + ", скачков " +
                     std::to_string(Count(EHealthEvent::Jump)) + ", откатов " +
                     std::to_string(Count(EHealthEvent::Backwards)) + ", расхождений с часами " +
                     std::to_string(Count(EHealthEvent::Drift));
  // Without running marks there is no base to measure a drift from, so no figures are given.
  if (IsRunning) {
    Text +=
        "; расхождение с часами в конце " + Signed(Drift()) + ", наибольшее " + Signed(WorstDrift);
    // Names only marks still missing at the end; those made up on the way are no longer in Behind.
    if (Behind() > 0) Text += "; пропущено меток: " + std::to_string(Behind());
  } else {
    Text += "; метки секунд не шли";
  }
  if (Count(EHealthEvent::Pause) > 0)
    Text += "; программа сама стояла " + std::to_string(Count(EHealthEvent::Pause)) +
            " раз, всего " + std::to_string(PausedMs) + " мс";
  return Text;
}
