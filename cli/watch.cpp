/*
 * Runs a watch as one loop: read the counters, let the detector judge them, copy its figures into
 * the record, show that to the observer, say and write the reports, then sleep until the next
 * deadline. With no crate open the counters give nothing and the watch ends in an error. The loop
 * is left only by a break, so each ending passes through the same closing steps. One record serves
 * all samples, so the end observer gets the last one read.
 */
#include "watch.h"

#include <algorithm>

#include "control/healthdetector.h"
#include "healthtext.h"
#include "interrupt.h"

const char* TWatch::EndName(EEnd End) {
  switch (End) {
    case EEnd::Complete:
      return "complete";
    case EEnd::Signal:
      return "signal";
    case EEnd::Fault:
      return "fault";
    case EEnd::Error:
      return "error";
  }
  return "";
}

TWatch::TWatch(const TCrateController& Controller, TDataOutput& Output, IWatchClock& Clock,
               std::function<void(const std::string&)> Say)
    : Controller(Controller), Output(Output), Clock(Clock), Say(std::move(Say)) {}

TWatch::EEnd TWatch::Run(int64_t LengthMs, int64_t IntervalMs, bool FailOnFault,
                         std::optional<std::chrono::steady_clock::time_point> MarksStarted) {
  using namespace std::chrono;
  const milliseconds Period(IntervalMs), Length(LengthMs);

  Interrupt::BeginWatch();
  const auto Start = Clock.Now();
  std::optional<int64_t> StartedMs;
  // Negative when the marks were started before the watch: 300 ms earlier gives -300.
  if (MarksStarted) StartedMs = duration_cast<milliseconds>(*MarksStarted - Start).count();
  THealthDetector Health(StartedMs);
  auto Deadline = Start;
  TSampleRecord Record;
  EEnd End = EEnd::Complete;
  bool Cut = false;
  // Every sample is due at a whole number of periods from the start, the
  // last one at the end: a late one delays no other, and missed ones are not
  // made up.
  for (;;) {
    const auto Now = Clock.Now();
    const auto Elapsed = Now - Start;
    const std::optional<TMarkCounts> Counts = Controller.ReadMarkCounters();
    if (!Counts) {
      End = EEnd::Error;
      break;
    }
    Record.Ms = duration_cast<milliseconds>(Elapsed).count();
    Record.UtcMs = Clock.UtcMs();
    Record.Seconds = Counts->Seconds;
    Record.Starts = Counts->Starts;
    // A sleep that returns early would make this negative; it counts as on time.
    const int64_t Late = std::max<int64_t>(0, duration_cast<milliseconds>(Now - Deadline).count());
    const std::vector<THealthReport> Reports = Health.Sample(Record.Ms, Counts->Seconds, Late);
    Record.Running = Health.Running();
    Record.Expected = Health.Expected();
    Record.Drift = Health.Drift();
    Record.Behind = Health.Behind();
    Record.Health.clear();
    // The observer runs before the report names are joined, so it sees Health empty here.
    if (Observe) Observe(Health, Record);
    bool Fault = false;
    for (const THealthReport& Report : Reports) {
      Say(HealthText::Report(Report));
      if (!Record.Health.empty()) Record.Health += ';';
      Record.Health += Report.Name();
      Fault = Fault || Report.IsFault();
    }
    bool Written = Output.Sample(Record);
    // After the first failed write no further event is tried.
    for (const THealthReport& Report : Reports)
      Written = Written && Output.Event(Report, Record.UtcMs);
    if (!Written) {
      // A signal that cut short a write blocked on a stalled reader: the
      // summary would block there as well, so the data get none.
      Cut = Interrupt::Requested();
      End = Cut ? EEnd::Signal : EEnd::Error;
      break;
    }
    // Checked after the writes, so the sample with the fault is already in the data.
    if (Fault && FailOnFault) {
      End = EEnd::Fault;
      break;
    }
    if (Length != milliseconds::zero() && Elapsed >= Length) break;
    // IntervalMs must not be 0. With a period of 1000, a sample at 2300 gives 2300 / 1000 + 1 = 3,
    // so the next is due at 3000.
    Deadline = Start + (Elapsed / Period + 1) * Period;
    if (Length != milliseconds::zero() && Deadline > Start + Length) Deadline = Start + Length;
    Clock.SleepUntil(Deadline);
    if (Interrupt::Requested()) {
      End = EEnd::Signal;
      break;
    }
  }
  Interrupt::EndWatch();
  if (ObserveEnd) ObserveEnd(Health, Record);
  Say(HealthText::Summary(Health));
  if (!Cut) Output.Summary(Health, Clock.UtcMs(), EndName(End));
  return End;
}
